import type { Pista } from '../tipos/catalogo';

// The search rule shared by the search dialog and the jukebox list's filter.

const RE_MARCAS = /[\u0300-\u036f]/g;

// No accents, lower case, trimmed; unlike the comparison key it keeps "_" and inner spaces.
export function textoBusqueda(texto: string): string {
  return texto.normalize('NFD').replace(RE_MARCAS, '').toLowerCase().trim();
}

// A track matches when the query is empty or is part of its title, artist, genre or category.
// Matches keep the catalogue order; there is no ranking.
export function pistaCoincide(pista: Pista, consulta: string): boolean {
  const q = textoBusqueda(consulta);
  if (q === '') return true;
  return [pista.titulo, pista.artista, pista.genero, pista.categoria].some((c) => textoBusqueda(c ?? '').includes(q));
}

// The four fields' search texts, kept once per catalogue. The separator cannot come from
// the search field (a single-line input), so no query matches across two fields.
const SEPARADOR = '\u0000';

export function claveBusqueda(pista: Pista, busqueda: (t: string) => string = textoBusqueda): string {
  return [pista.titulo, pista.artista, pista.genero, pista.categoria].map((c) => busqueda(c ?? '')).join(SEPARADOR);
}

// pistaCoincide over a kept key; q is the query already through textoBusqueda.
export function claveCoincide(clave: string, q: string): boolean {
  if (q === '') return true;
  if (q.includes(SEPARADOR)) return clave.split(SEPARADOR).some((c) => c.includes(q));
  return clave.includes(q);
}
