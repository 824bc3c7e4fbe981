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
