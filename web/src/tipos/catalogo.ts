import type { Perfil } from './cuenta';

// One playable track, local or from the account server (same shape for both).
export interface Pista {
  id: string;
  titulo: string;
  artista: string;
  album: string;
  genero: string;
  duracion: number;
  tipo: string;
  origen: string;
  ruta: string;
  portada: string | null;
  cdg: string | null;
  tamano: number;
  karaoke: boolean;
  categoria: string;
  // Set on tracks built for a guest's request from the server: a free request is not charged.
  sinCobro?: boolean;
  pedidoId?: number;
}

const TEXTOS_PISTA = ['id', 'titulo', 'artista', 'album', 'genero', 'tipo', 'origen', 'ruta', 'categoria'] as const;
const esTexto = (v: unknown): v is string => typeof v === 'string';

// A track as the page makes and keeps it: every field of its type (a guest's request's own two
// when present), as the player's queue is checked when the program hands it back.
export function esPista(v: unknown): v is Pista {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return false;
  const p = v as Record<string, unknown>;
  return (
    TEXTOS_PISTA.every((k) => esTexto(p[k])) &&
    typeof p.duracion === 'number' &&
    Number.isFinite(p.duracion) &&
    p.duracion >= 0 &&
    Number.isSafeInteger(p.tamano) &&
    (p.tamano as number) >= 0 &&
    typeof p.karaoke === 'boolean' &&
    (p.portada === null || esTexto(p.portada)) &&
    (p.cdg === null || esTexto(p.cdg)) &&
    (p.sinCobro === undefined || typeof p.sinCobro === 'boolean') &&
    (p.pedidoId === undefined || Number.isSafeInteger(p.pedidoId))
  );
}

export interface Categoria {
  nombre: string;
  portada: string | null;
  total: number;
}

export interface Catalogo {
  pistas: Pista[];
  categorias: Categoria[];
}

// A configured music folder that a scan cannot walk, and why (carpetas_revisar).
export interface CarpetaConProblema {
  ruta: string;
  motivo: 'no_existe' | 'no_es_carpeta' | 'ilegible';
}

// The local catalogue as the back end sends it to the page's own load: one column per
// field, texts shared through `cadenas`, paths cut after their last "/" (the folder goes to
// `cadenas`), ids that are "l:" + ruta given as 0. Same tracks as the plain form, about a
// third of the bytes, so a large library crosses into the page much faster.
export interface CatalogoCompacto {
  cadenas: string[];
  total: number;
  id: (0 | string)[];
  titulo: string[];
  artista: number[];
  album: number[];
  genero: number[];
  duracion: number[];
  tipo: number[];
  origen: number[];
  rutaCarpeta: number[];
  rutaNombre: string[];
  portadaCarpeta: number[];
  portadaNombre: string[];
  cdgCarpeta: number[];
  cdgNombre: string[];
  tamano: number[];
  karaoke: number[];
  categoria: number[];
  categorias: Catalogo['categorias'];
}

// One item of the account's catalogue as the server lists it.
export interface PistaServidor {
  title?: string;
  artist?: string;
  album?: string;
  duration?: number | null;
  type?: string;
  path?: string;
  cover?: string | null;
  source?: string;
  [otro: string]: unknown;
}

// The account's catalogue as ondal_catalogo answers it.
export interface CatalogoServidor {
  perfil?: Perfil;
  media?: PistaServidor[];
  favoritos?: string[];
  costoCredito?: number;
  valorMoneda?: number;
  sinConexion?: boolean;
}
