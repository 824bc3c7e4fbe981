import type { Pista } from '../tipos/catalogo';
import { siguienteCuadro } from '../comun/cuadro';
import { ClavesBusqueda } from './clavesBusqueda';
import { PosicionesCategoria } from './posicionesCategoria';
import { conteosAgrupar, letraInicial, Normalizador, SIN_ARTISTA, SIN_GENERO, type Conteo } from './normalizar';

// A catalogue made ready for browsing: the normalised tracks and, at the same positions, the
// keys every filter compares, with the counted genres and artists. Built once per catalogue
// (the tracks list the root view holds) and shared by every screen that asks for it, never
// per keystroke or per render.
export interface IndiceCatalogo {
  normalizadas: Pista[];
  clavesGenero: string[]; // textoClave of genero, "Sin género" when empty
  clavesCategoria: string[]; // textoClave of categoria
  letras: string[]; // letraInicial of artista, "Sin artista" when empty
  generos: Conteo[];
  artistas: Conteo[];
  // The search texts of titulo, artista, genero and categoria of every track. Worked out in
  // small steps after the index is made, so the first list is not held back by it; a search
  // that comes sooner finishes the rest at once.
  busquedas(): ClavesBusqueda;
  // The positions of the tracks whose clavesCategoria is `clave`, in catalogue order; also
  // worked out in the background.
  posicionesCategoria(clave: string): readonly number[];
}

const hechos = new WeakMap<readonly Pista[], IndiceCatalogo>();
// The same indexes by their normalised list, which is what the browsing dialogs receive.
const porNormalizadas = new WeakMap<readonly Pista[], IndiceCatalogo>();
// Only the newest catalogue's search texts are worked out in the background.
let ultimo: IndiceCatalogo | null = null;

const ESPERA_CUADRO_MS = 1000;

function memo(f: (t: string) => string): (t: string) => string {
  const m = new Map<string, string>();
  return (t) => {
    let v = m.get(t);
    if (v === undefined) {
      v = f(t);
      m.set(t, v);
    }
    return v;
  };
}

// A local track is read through the index only, so its own record takes the names shown
// instead of living on beside a copy (with a big library nearly every track differs in its
// category alone: tens of MB). A server track keeps its fields as they came: the downloads
// and the queue of requests read them.
function enSitio(propia: Pista, normalizada: Pista): Pista {
  if (normalizada === propia || propia.origen === 'servidor') return normalizada;
  propia.artista = normalizada.artista;
  propia.genero = normalizada.genero;
  propia.categoria = normalizada.categoria;
  return propia;
}

export function indiceCatalogo(pistas: readonly Pista[]): IndiceCatalogo {
  const hecho = hechos.get(pistas);
  if (hecho) return hecho;
  const n = new Normalizador();
  const letra = memo(letraInicial);
  const total = pistas.length;
  const normalizadas: Pista[] = new Array(total);
  const clavesGenero: string[] = new Array(total);
  const clavesCategoria: string[] = new Array(total);
  const letras: string[] = new Array(total);
  for (let i = 0; i < total; i++) {
    const p = enSitio(pistas[i], n.pista(pistas[i]));
    normalizadas[i] = p;
    clavesGenero[i] = n.clave(p.genero || SIN_GENERO);
    clavesCategoria[i] = n.clave(p.categoria ?? '');
    letras[i] = letra(p.artista || SIN_ARTISTA);
  }
  const busqueda = new ClavesBusqueda(normalizadas);
  const porCategoria = new PosicionesCategoria(clavesCategoria);
  const indice: IndiceCatalogo = {
    normalizadas,
    clavesGenero,
    clavesCategoria,
    letras,
    generos: conteosAgrupar(normalizadas, 'genero', n),
    artistas: conteosAgrupar(normalizadas, 'artista', n),
    busquedas: () => busqueda.completar(),
    posicionesCategoria: (clave) => porCategoria.de(clave),
  };
  hechos.set(pistas, indice);
  porNormalizadas.set(normalizadas, indice);
  ultimo = indice;
  const seguir = () => {
    // The artists first: their map is the smaller job, and an arrow key asks for it.
    if (ultimo === indice && (porCategoria.paso() || busqueda.paso())) setTimeout(seguir, 0);
  };
  // Not before the list made from this index is drawn: a step ahead of that frame would hold
  // it back (on a busy machine the frame may come well after the usual wait).
  void siguienteCuadro(ESPERA_CUADRO_MS).then(() => setTimeout(seguir, 0));
  return indice;
}

// The index whose normalised tracks are this very list, or null for any other list.
export function indiceDeNormalizadas(normalizadas: readonly Pista[]): IndiceCatalogo | null {
  return porNormalizadas.get(normalizadas) ?? null;
}
