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
