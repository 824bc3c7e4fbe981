import type { Perfil } from './cuenta';

// The operator panel's records as the back end answers them (ondal_control, ondal_historial,
// ondal_bloquear, ondal_desbloquear, ondal_equipos).

// One song the bar owner blocked, by title.
export interface Bloqueada {
  id: number;
  title: string;
}

// What the account is playing now, worded by the server.
export interface AhoraSuena {
  pista: string;
  cuando: string;
}

// The control read: the profile with the saved bar settings, the blocked songs, the recent
// plays (worded by the server) and what plays now.
export interface PanelControl {
  perfil: Perfil;
  bloqueadas: Bloqueada[];
  recientes: string[];
  ahora: AhoraSuena | null;
}

// The bar settings that ondal_guardar_control sends; it answers the saved profile.
export interface ControlBar {
  anuncio: string;
  anuncioActivo: boolean;
  mantenimiento: boolean;
  umbralBajo: number;
}

export interface EntradaHistorial {
  pista: string;
  fecha: string;
}

export interface EntradaCredito {
  cantidad: number;
  fecha: string;
}

export interface Popular {
  pista: string;
  veces: number;
}

export interface Resumen {
  hoy: number;
  total: number;
  cargadoMes: number;
  saldo: number;
}

// The account's history for a period.
export interface Historial {
  reproducciones: EntradaHistorial[];
  creditos: EntradaCredito[];
  populares: Popular[];
  resumen: Resumen;
}

// One device session of the account, as the device list names it.
export interface SesionEquipo {
  id?: string;
  nombre?: string;
  so?: string;
  version_app?: string;
  equipo_id?: string;
  ultimo_latido?: string | null;
  baneado?: boolean;
  [otro: string]: unknown;
}

// The device list: the server's reply passed through unchanged; the panel reads `sesiones`.
export interface RespuestaEquipos {
  sesiones?: SesionEquipo[];
  [otro: string]: unknown;
}
