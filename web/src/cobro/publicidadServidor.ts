import type { AnuncioServidor, RespuestaAnuncios } from '../tipos/cobro';
import { ondalAnuncios } from '../puente/cobro';
import { EVENTO_ANUNCIO, eventoEmitir } from '../comun/eventos';

// The list is kept 5 minutes; a page that never got one asks again a minute after a failure.
export const VIGENCIA_ANUNCIOS_MS = 300_000;
export const REINTENTO_SIN_LISTA_MS = 60_000;
// The slot gives the overlay this much beyond the advertisement's own seconds.
export const MARGEN_ANUNCIO_MS = 3_000;

interface ListaAnuncios {
  cada: number;
  anuncios: AnuncioServidor[];
  tomada: number;
}

// One list and two counters for the whole page, whatever screen is in front.
let lista: ListaAnuncios | null = null;
let espacios = 0;
let rotacion = 0;

// Back to a fresh page (page tests).
export function publicidadServidorReiniciar(): void {
  lista = null;
  espacios = 0;
  rotacion = 0;
}

// Only https images are shown; any other entry is left out of the list.
export function anunciosDeRespuesta(r: RespuestaAnuncios | null | undefined): Omit<ListaAnuncios, 'tomada'> {
  const cada = typeof r?.cada === 'number' && Number.isFinite(r.cada) ? r.cada : 0;
  const todos = Array.isArray(r?.anuncios) ? r.anuncios : [];
  const anuncios = todos.filter(
    (a): a is AnuncioServidor => !!a && typeof a === 'object' && typeof a.url === 'string' && a.url.startsWith('https://'),
  );
  return { cada, anuncios };
}

async function listaObtener(): Promise<ListaAnuncios> {
  if (lista && Date.now() - lista.tomada < VIGENCIA_ANUNCIOS_MS) return lista;
  try {
    const r = await ondalAnuncios();
    lista = { ...anunciosDeRespuesta(r), tomada: Date.now() };
  } catch {
    // A stale list stays, so the next slot asks again.
    lista ??= { cada: 0, anuncios: [], tomada: Date.now() - (VIGENCIA_ANUNCIOS_MS - REINTENTO_SIN_LISTA_MS) };
  }
  return lista;
}

// The advertising turn before every start of a track: every `cada` starts (never the first)
// the next advertisement of the list goes to the overlay and the start waits until the overlay
// ends it or its seconds plus a margin pass. It never fails.
export async function espacioPublicidadServidor(): Promise<void> {
  const { cada, anuncios } = await listaObtener();
  espacios += 1;
  const n = espacios;
  if (!cada || anuncios.length === 0 || n <= 1 || (n - 1) % cada !== 0) return;
  const anuncio = anuncios[rotacion % anuncios.length];
  rotacion += 1;
  // Without a numeric duration the wait ends at once.
  const segundos = typeof anuncio.duracion === 'number' ? anuncio.duracion : Number.NaN;
  await new Promise<void>((resolver) => {
    const reloj = setTimeout(resolver, segundos * 1000 + MARGEN_ANUNCIO_MS);
    const fin = () => {
      clearTimeout(reloj);
      resolver();
    };
    eventoEmitir(EVENTO_ANUNCIO, { ...anuncio, fin });
  });
}
