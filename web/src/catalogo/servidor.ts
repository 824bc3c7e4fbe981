import type { Categoria, Pista } from '../tipos/catalogo';

// One item of the account's catalogue as the server lists it.
export interface PistaServidor {
  title?: string;
  artist?: string;
  album?: string;
  duration?: number;
  type?: string;
  path: string;
  cover?: string;
  [otro: string]: unknown;
}

function texto(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export function pistaDeServidor(item: PistaServidor): Pista {
  const artista = texto(item.artist) || 'Música';
  return {
    id: `r:${item.path}`,
    titulo: texto(item.title) || 'Sin título',
    artista,
    album: texto(item.album),
    genero: '',
    duracion: typeof item.duration === 'number' && item.duration ? item.duration : 0,
    tipo: item.type === 'video' ? 'video' : 'audio',
    origen: 'servidor',
    ruta: item.path,
    portada: texto(item.cover) || null,
    cdg: null,
    tamano: 0,
    karaoke: false,
    categoria: artista,
  };
}

const comparador = new Intl.Collator('es');

// One category per distinct categoria text, sorted by name the Spanish way.
export function categoriasAgrupar(pistas: Pista[]): Categoria[] {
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
