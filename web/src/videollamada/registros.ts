// The records of the video-call service as far as the screens read them. Anything else the
// service sends is carried along untouched.

export interface PerfilVc {
  handle: string;
  nombre: string;
  solo_contactos: boolean;
}

export interface Busqueda {
  existe: boolean;
  es_yo: boolean;
  ya_contacto: boolean;
  nombre: string;
  handle: string;
}

export interface Contacto {
  id: number | string;
  handle: string;
  alias: string;
  nombre: string;
  en_linea: boolean;
}

export interface Invitacion {
  id: number | string;
  de: { nombre: string; handle: string };
  titulo: string;
}

export interface EntradaHistorial {
  titulo: string;
  codigo: string;
  con: string[];
  segundos: number;
  fecha: string;
}

export interface ServidorIce {
  urls: string | string[];
  username?: string;
  credential?: string;
}

// What the service hands out to take part in one call.
export interface AccesoLlamada {
  codigo: string;
  codigo_fmt: string;
  titulo: string;
  es_anfitrion: boolean;
  peer: string;
  nombre: string;
  max: number;
  senal: { url: string; token: string };
  ice: ServidorIce[];
}

export interface RespuestaInvitar {
  nota?: string;
  en_linea?: boolean;
}
