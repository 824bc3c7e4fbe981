import type { Pista } from '../tipos/catalogo';

// A local audio track numbered n for tests: a case sets only the fields it is about.
export function pistaDePrueba(n: number | string, campos: Partial<Pista> = {}): Pista {
  return {
    id: `l:/m/${n}.mp3`,
    titulo: `T${n}`,
    artista: '',
    album: '',
    genero: '',
    duracion: 0,
    tipo: 'audio',
    origen: 'local',
    ruta: `/m/${n}.mp3`,
    portada: null,
    cdg: null,
    tamano: 0,
    karaoke: false,
    categoria: '',
    ...campos,
  };
}

// Track `i` of the account server's catalogue: "Canción i" at /player/media?f=i, size unknown.
export function pistaDelServidor(i: number, extra: Partial<Pista> = {}): Pista {
  return pistaDePrueba(i, {
    id: `s:${i}`,
    titulo: `Canción ${i}`,
    artista: 'Artista',
    genero: 'Cumbia',
    duracion: 180,
    origen: 'servidor',
    ruta: `/player/media?f=${i}`,
    ...extra,
  });
}
