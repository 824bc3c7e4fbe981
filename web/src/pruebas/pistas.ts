import type { Pista } from '../tipos/catalogo';

// Track `i` of the account server's catalogue: "Canción i" at /player/media?f=i, size unknown.
export function pistaDelServidor(i: number, extra: Partial<Pista> = {}): Pista {
  return {
    id: `s:${i}`,
    titulo: `Canción ${i}`,
    artista: 'Artista',
    album: '',
    genero: 'Cumbia',
    duracion: 180,
    tipo: 'audio',
    origen: 'servidor',
    ruta: `/player/media?f=${i}`,
    portada: null,
    cdg: null,
    tamano: 0,
    karaoke: false,
    categoria: '',
    ...extra,
  };
}
