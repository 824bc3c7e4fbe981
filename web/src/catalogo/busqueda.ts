import type { Pista } from '../tipos/catalogo';

// The search rule shared by the search dialog and the jukebox list's filter.

const RE_MARCAS = /[\u0300-\u036f]/g;
// The accents, and the characters a tag may hold that nobody sees (category Cf: soft hyphen,
// zero-width space and joiners, word joiner, byte order mark, direction marks...).
const RE_MARCAS_E_INVISIBLES = /[\u0300-\u036f]|\p{Cf}/gu;
const RE_FUERA_LATIN1 = /[\u0100-\uffff]/;
// The soft hyphen is Latin-1's one invisible character.
const RE_LATIN1_ACENTOS = /[\u00ad\u00c0-\u00ff]/g;
// The Latin-1 letters without their marks, as the decomposition gives them.
const SIN_MARCAS = new Map([
  ['\u00ad', ''],
  ...Array.from({ length: 0x40 }, (_, n): [string, string] => {
    const c = String.fromCharCode(0xc0 + n);
    return [c, c.normalize('NFD').replace(RE_MARCAS, '')];
  }),
]);

// No accents, lower case, trimmed; unlike the comparison key it keeps "_" and inner spaces.
// What a guest cannot see is left out, so a title whose tag holds a soft hyphen or a
// zero-width space is found by the spelling it shows. Text within Latin-1 (nearly every
// title) gets the same result by table: decomposing gives a 16-bit string in the web view,
// twice the memory of a catalogue's kept search texts.
export function textoBusqueda(texto: string): string {
  const sinMarcas = RE_FUERA_LATIN1.test(texto)
    ? texto.normalize('NFD').replace(RE_MARCAS_E_INVISIBLES, '')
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
