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
