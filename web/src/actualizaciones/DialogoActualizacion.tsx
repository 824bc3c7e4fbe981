import type { EstadoActualizacion } from './usarActualizacion';

export interface PropsDialogoActualizacion {
  estado: EstadoActualizacion;
  skin: string;
}

// Placeholder of the update dialog: always mounted, shown only when the update state opens it,
// which no part of this build does yet.
export function DialogoActualizacion({ estado }: PropsDialogoActualizacion) {
  if (!estado.abierto) return null;
  return (
    <div className="kv-modal-fondo">
      <div className="act-panel" role="dialog" aria-label="Actualización">
        <p>{estado.mensaje || estado.error}</p>
        <button type="button" onClick={estado.cerrar}>
          Cerrar
        </button>
      </div>
    </div>
  );
}
