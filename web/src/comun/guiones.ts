// Where a long word may break: soft hyphens between its Spanish syllables. A name wraps
// between words; a word longer than its box breaks at one of these, with a hyphen, instead of
// anywhere. The web view hyphenates by itself only with dictionaries the system may not have.

export const GUION_SUAVE = '\u00ad';

// Words shorter than this fit every box that shows a name.
const LETRAS_MINIMAS = 10;
// Letters kept on each side of a break.
const MINIMO_LADO = 2;

const ABIERTAS = 'aeoáéó';
const DEBILES_ACENTUADAS = 'íú';
const VOCALES = 'aeiouáéíóúü';

// Consonant pairs that begin a syllable together (pla-to, ca-bra, a-tle-ta).
const GRUPO_INSEPARABLE = /^([bcfgkp][lr]|[dt]r|tl)$/;
// Two letters written for one sound.
const DIGRAFOS = new Set(['ch', 'll', 'rr']);

const fuerte = (c: string) => ABIERTAS.includes(c) || DEBILES_ACENTUADAS.includes(c);

// Two vowels side by side in two syllables: two open ones (le-er), or an accented í or ú next
// to an open one (rí-o, a-ú-lla).
function hiato(a: string, b: string): boolean {
  return fuerte(a) && fuerte(b) && (ABIERTAS.includes(a) || ABIERTAS.includes(b));
}

// The positions of a word (letters only) where a new syllable begins, by the usual Spanish
// rules: one consonant goes with the vowel after it, two split unless they begin a syllable
// together, of more the last one or two go on; vowels split only in a hiatus.
export function cortesSilabas(palabra: string): number[] {
  const c = palabra.toLowerCase();
  const n = c.length;
  const vocal = (i: number) =>
    VOCALES.includes(c[i]) || (c[i] === 'y' && i > 0 && (i === n - 1 || !VOCALES.includes(c[i + 1])));
  const cortes: number[] = [];
  let i = 0;
  while (i < n && !vocal(i)) i++;
  while (i < n) {
    // A run of vowels, split at each hiatus.
    let fin = i + 1;
    while (fin < n && vocal(fin)) {
      if (hiato(c[fin - 1], c[fin])) cortes.push(fin);
      fin++;
    }
    // The consonants up to the next vowel, digraphs as one.
    let siguiente = fin;
    while (siguiente < n && !vocal(siguiente)) siguiente++;
    if (siguiente >= n) break;
    const unidades: number[] = [];
    for (let j = fin; j < siguiente; j++) {
      unidades.push(j);
      if (j + 1 < siguiente && DIGRAFOS.has(c.slice(j, j + 2))) j++;
    }
    const k = unidades.length;
    const ultimoPar = k >= 2 ? c.slice(unidades[k - 2], siguiente) : '';
    cortes.push(k >= 2 && GRUPO_INSEPARABLE.test(ultimoPar) ? unidades[k - 2] : unidades[k - 1]);
    i = siguiente;
  }
  return cortes;
}

// The text with a soft hyphen at each syllable break of its long words.
export function conGuiones(texto: string): string {
  return texto.replace(/\p{L}+/gu, (palabra) => {
    if (palabra.length < LETRAS_MINIMAS) return palabra;
    let salida = '';
    let desde = 0;
    for (const corte of cortesSilabas(palabra)) {
      if (corte < MINIMO_LADO || palabra.length - corte < MINIMO_LADO) continue;
      salida += palabra.slice(desde, corte) + GUION_SUAVE;
      desde = corte;
    }
    return salida + palabra.slice(desde);
  });
}
