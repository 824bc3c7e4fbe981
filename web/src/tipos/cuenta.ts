// The account profile and the replies that carry it, as the back end hands them over. Every
// member is read defensively: a server may leave any of them out.
export interface Perfil {
  usuario?: string;
  nombre?: string;
  rol?: string;
  creditos?: number;
  monedas?: boolean;
  skin?: string;
  mensaje?: string | null;
  mantenimiento?: boolean;
  umbralBajo?: number;
  configApp?: unknown;
  desarrollador?: unknown;
  pedidos?: unknown;
  [otro: string]: unknown;
}

export interface RespuestaSesion {
  token: string;
  perfil: Perfil;
}

// The status of the stored account with the remote command waiting for this jukebox.
export interface RespuestaEstado {
  perfil: Perfil;
  comando: string | null;
}
