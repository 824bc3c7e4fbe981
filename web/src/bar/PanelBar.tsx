import type { Ajustes } from '../tipos/ajustes';

export interface PropsPanelBar {
  onVolver: () => void;
  ajustes: Ajustes;
}

// Placeholder of the operator panel.
export function PanelBar({ onVolver }: PropsPanelBar) {
  return (
    <main id="panel-bar" className="bar-ranura" data-ranura="bar" aria-labelledby="bar-titulo">
      <h1 id="bar-titulo">Panel del bar</h1>
      <p>El panel del bar todavía no está disponible en esta versión.</p>
      <button type="button" className="aj-btn" onClick={onVolver}>
        Volver a ajustes
      </button>
    </main>
  );
}
