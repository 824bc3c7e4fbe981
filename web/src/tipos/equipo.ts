// The device state that the heartbeat answers and the back-end events carry.
export interface InformeEquipo {
  id?: string;
  nombre?: string;
  so?: string;
  tipoId?: string;
  registrado?: boolean;
  baneado?: boolean;
  motivo?: string;
  uptime?: number;
  mediaQuery?: string;
  // A remote command of the operator panel and its id, only in a heartbeat's answer and event.
  comando?: string;
  comandoId?: string | number;
  // The server's time of the last heartbeat it accepted.
  ultimoLatido?: string;
  [otro: string]: unknown;
}

// A location fix as the page holds it (equipo_ubicacion, the heartbeat's `ubicacion`).
export interface Ubicacion {
  latitud: number;
  longitud: number;
  // Metres.
  precision: number;
  // The provider's name.
  fuente: string;
}

// The page's usage figures that each heartbeat carries as `metricas`.
export interface MetricasUso {
  reproducciones: number;
  // Whole seconds during which the player's media element was playing.
  segundos: number;
  interacciones: number;
  errores: number;
  // Length of the play queue the jukebox shows; 0 while it is not mounted.
  cola: number;
  sonando: boolean;
  fuente: 'local' | 'servidor';
  // Whole seconds since the page was loaded.
  sesionSegundos: number;
}
