import type { Categoria, Pista, PistaServidor } from '../tipos/catalogo';
import { siguienteCuadro } from '../comun/cuadro';

export { siguienteCuadro };

function texto(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export function pistaDeServidor(item: PistaServidor): Pista {
  const artista = texto(item.artist) || 'Música';
  const ruta = texto(item.path);
  return {
    id: `r:${ruta}`,
    titulo: texto(item.title) || 'Sin título',
    artista,
    album: texto(item.album),
    genero: '',
    duracion: typeof item.duration === 'number' && item.duration ? item.duration : 0,
    tipo: item.type === 'video' ? 'video' : 'audio',
    origen: 'servidor',
    ruta,
    portada: texto(item.cover) || null,
    cdg: null,
    tamano: 0,
    karaoke: false,
    categoria: artista,
  };
}

export const TAMANO_TROZO = 256;

// Where the mapping waits for its frame and reads its clock; tests put a frame they release
// by hand, and a clock of their own, here.
export const cuadros = { siguiente: siguienteCuadro, ahora: () => performance.now() };

// Work done between two drawn frames. One frame per chunk would stretch 100,000 items over
// 391 frames (6.5 s at 60 Hz, far more on a busy machine without a GPU); chunks that take
// less than this share one frame, and the progress of the last one is what is drawn.
export const TRABAJO_POR_CUADRO_MS = 12;

export interface OpcionesMapeo {
  // False once a newer load started: the mapping stops and answers null.
  vigente: () => boolean;
  // After each chunk: tracks mapped so far and the number of items.
  alAvanzar: (hechas: number, total: number) => void;
}

// The server items as tracks, 256 at a time, with a drawn frame after each chunk that ends
// TRABAJO_POR_CUADRO_MS or more after the last frame (and after the last chunk), so the
// progress of a large catalogue shows and the window keeps answering.
export async function pistasDeServidor(media: readonly PistaServidor[], o: OpcionesMapeo): Promise<Pista[] | null> {
  const lista: Pista[] = [];
  let desde = cuadros.ahora();
  for (let i = 0; i < media.length; i += TAMANO_TROZO) {
    if (!o.vigente()) return null;
    const fin = Math.min(media.length, i + TAMANO_TROZO);
    for (let j = i; j < fin; j++) lista.push(pistaDeServidor(media[j]));
    o.alAvanzar(lista.length, media.length);
    if (fin === media.length || cuadros.ahora() - desde >= TRABAJO_POR_CUADRO_MS) {
      await cuadros.siguiente();
      desde = cuadros.ahora();
    }
  }
  return lista;
}

const comparador = new Intl.Collator('es');

// One category per distinct categoria text, sorted by name the Spanish way.
export function categoriasAgrupar(pistas: readonly Pista[]): Categoria[] {
  const mapa = new Map<string, Categoria>();
  for (const p of pistas) {
    const c = mapa.get(p.categoria);
    if (!c) mapa.set(p.categoria, { nombre: p.categoria, portada: p.portada ?? null, total: 1 });
    else {
      c.total += 1;
      if (c.portada == null && p.portada) c.portada = p.portada;
    }
  }
  return [...mapa.values()].sort((a, b) => comparador.compare(a.nombre, b.nombre));
}
