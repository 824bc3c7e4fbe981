import type { Catalogo, CatalogoCompacto, Pista } from '../tipos/catalogo';

const COLUMNAS = [
  'id', 'titulo', 'artista', 'album', 'genero', 'duracion', 'tipo', 'origen', 'rutaCarpeta', 'rutaNombre',
  'portadaCarpeta', 'portadaNombre', 'cdgCarpeta', 'cdgNombre', 'tamano', 'karaoke', 'categoria',
] as const;

export const ERROR_CATALOGO_COMPACTO = 'El catálogo local llegó incompleto. Vuelve a cargarlo.';

function esCompacto(v: unknown): v is CatalogoCompacto {
  if (!v || typeof v !== 'object') return false;
  const c = v as Record<string, unknown>;
  if (!Array.isArray(c.cadenas) || !Array.isArray(c.categorias) || typeof c.total !== 'number') return false;
  return COLUMNAS.every((k) => Array.isArray(c[k]) && (c[k] as unknown[]).length === c.total);
}

// A path column read in order: the same folder and name as the previous track give the same
// text (null for -1).
function compartida(t: string[], carpeta: number[], nombre: string[]): (i: number) => string | null {
  let c = -1;
  let n = '';
  let ruta: string | null = null;
  return (i) => {
    if (carpeta[i] !== c || nombre[i] !== n) {
      c = carpeta[i];
      n = nombre[i];
      ruta = c < 0 ? null : t[c] + n;
    }
    return ruta;
  };
}

// The tracks and categories of either form; the plain form passes as it is.
export function catalogoDeRespuesta(respuesta: unknown): Catalogo {
  const r = respuesta as Partial<Catalogo> | null;
  if (r && Array.isArray(r.pistas)) return { pistas: r.pistas, categorias: Array.isArray(r.categorias) ? r.categorias : [] };
  if (!esCompacto(respuesta)) throw ERROR_CATALOGO_COMPACTO;
  const c = respuesta;
  const t = c.cadenas;
  const { id, titulo, artista, album, genero, duracion, tipo, origen, rutaCarpeta, rutaNombre } = c;
  const { portadaCarpeta, portadaNombre, cdgCarpeta, cdgNombre, tamano, karaoke, categoria } = c;
  const pistas: Pista[] = new Array(c.total);
  // The tracks of one folder come together and share its cover: one text for all of them.
  const portada = compartida(t, portadaCarpeta, portadaNombre);
  const cdg = compartida(t, cdgCarpeta, cdgNombre);
  for (let i = 0; i < c.total; i++) {
    const ruta = t[rutaCarpeta[i]] + rutaNombre[i];
    const clave = id[i];
    // Members in the record's own order, as the plain form has them.
    pistas[i] = {
      id: clave === 0 ? 'l:' + ruta : clave,
      titulo: titulo[i],
      artista: t[artista[i]],
      album: t[album[i]],
      genero: t[genero[i]],
      duracion: duracion[i],
      tipo: t[tipo[i]],
      origen: t[origen[i]],
      ruta,
      portada: portada(i),
      cdg: cdg(i),
      tamano: tamano[i],
      karaoke: karaoke[i] === 1,
      categoria: t[categoria[i]],
    };
  }
  return { pistas, categorias: c.categorias };
}
