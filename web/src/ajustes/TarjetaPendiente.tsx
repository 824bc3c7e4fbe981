import { TarjetaAjuste } from './componentes';

// Stands in for a card whose service is not part of this build yet, and says so.
export function TarjetaPendiente({ titulo, icono }: { titulo: string; icono: string }) {
  return (
    <TarjetaAjuste titulo={titulo} icono={icono} clase="aj-card-pendiente">
      <p className="aj-parrafo aj-pendiente">
        <i className="bi bi-hourglass-split" aria-hidden="true" /> Esta función todavía no está disponible en esta versión.
      </p>
    </TarjetaAjuste>
  );
}
