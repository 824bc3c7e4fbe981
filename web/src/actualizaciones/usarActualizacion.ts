import type { Progreso } from '../puente/progreso';

export interface EstadoActualizacion {
  consulta: unknown;
  fase: string;
  error: string;
  mensaje: string;
  abierto: boolean;
  progreso: Progreso | null;
  comprobar: () => Promise<void>;
  descargar: () => Promise<void>;
  cancelar: () => Promise<void>;
  abrir: () => Promise<void>;
  cerrar: () => void;
}

const NO_DISPONIBLE = 'Las actualizaciones todavía no están disponibles en esta versión.';
const rechazar = () => Promise.reject(NO_DISPONIBLE);

// Placeholder of the update hook: no version checks run in this build, and every operation
// says so.
export function usarActualizacion(_activo: boolean): EstadoActualizacion {
  return {
    consulta: null,
    fase: 'inactiva',
    error: '',
    mensaje: '',
    abierto: false,
    progreso: null,
    comprobar: rechazar,
    descargar: rechazar,
    cancelar: rechazar,
    abrir: rechazar,
    cerrar: () => {},
  };
}
