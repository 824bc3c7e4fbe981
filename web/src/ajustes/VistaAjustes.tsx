import type { Ajustes, AjustesParciales } from './tipos';
import type { Pista } from '../catalogo/tipos';
import type { Tarifas } from '../pagos/tipos';
import type { EstadoActualizacion } from '../actualizaciones/usarActualizacion';

export interface ResumenCatalogo {
  pistas: number;
  categorias: number;
  cargando: boolean;
  error: string | null;
}

export interface PropsVistaAjustes {
  ajustes: Ajustes;
  pistas: Pista[];
  onGuardar: (parcial: AjustesParciales) => Promise<void>;
  onVolver: () => void;
  onAbrirBar: () => void;
  onCreditos: (n: number) => void;
  onTarifas: (t: Tarifas) => void;
  creditos: number;
  estadoVersion: EstadoActualizacion;
  catalogo: ResumenCatalogo;
  onRecargar: () => Promise<void>;
}

// Placeholder of the settings screen ("Centro de control"): the frame is here so the operator
// key works end to end; its sections are not in this build yet.
export function VistaAjustes({ onVolver }: PropsVistaAjustes) {
  return (
    <main id="vista-ajustes" className="aj aj-ranura" data-ranura="ajustes" aria-labelledby="aj-titulo">
      <div className="aj-ranura-panel">
        <div className="aj-identidad">
          <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
          <span className="aj-producto">RUKCANTAREL</span>
          <h1 id="aj-titulo">Centro de control</h1>
        </div>
        <p className="aj-ranura-nota">Las secciones de ajustes todavía no están disponibles en esta versión.</p>
        <button type="button" className="aj-btn aj-btn-volver" onClick={onVolver}>
          Volver a la cantarel <i className="bi bi-arrow-right" aria-hidden="true" /> <kbd>Esc</kbd>
        </button>
        <p className="aj-pie">
          Acceso del operador <kbd>M</kbd>
        </p>
      </div>
    </main>
  );
}
