import type { Pista } from '../tipos/catalogo';

// The search rule shared by the search dialog and the jukebox list's filter.

const RE_MARCAS = /[\u0300-\u036f]/g;
const RE_FUERA_LATIN1 = /[\u0100-\uffff]/;
const RE_LATIN1_ACENTOS = /[\u00c0-\u00ff]/g;
// The Latin-1 letters without their marks, as the decomposition gives them.
const SIN_MARCAS = new Map(
  Array.from({ length: 0x40 }, (_, n) => {
    const c = String.fromCharCode(0xc0 + n);
    return [c, c.normalize('NFD').replace(RE_MARCAS, '')];
  }),
);

// No accents, lower case, trimmed; unlike the comparison key it keeps "_" and inner spaces.
// Text within Latin-1 (nearly every title) gets the same result by table: decomposing gives
// a 16-bit string in the web view, twice the memory of a catalogue's kept search texts.
export function textoBusqueda(texto: string): string {
  const sinMarcas = RE_FUERA_LATIN1.test(texto)
    ? texto.normalize('NFD').replace(RE_MARCAS, '')
    : texto.replace(RE_LATIN1_ACENTOS, (c) => SIN_MARCAS.get(c) as string);
  return sinMarcas.toLowerCase().trim();
}

// A track matches when the query is empty or is part of its title, artist, genre or category.
// Matches keep the catalogue order; there is no ranking.
export function pistaCoincide(pista: Pista, consulta: string): boolean {
  const q = textoBusqueda(consulta);
  if (q === '') return true;
  return [pista.titulo, pista.artista, pista.genero, pista.categoria].some((c) => textoBusqueda(c ?? '').includes(q));
}
