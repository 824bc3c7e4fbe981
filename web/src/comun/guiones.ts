// Where a long word may break: soft hyphens between its Spanish syllables. A name wraps
// between words; a word longer than its box breaks at one of these, with a hyphen, instead of
// anywhere. The web view hyphenates by itself only with dictionaries the system may not have.
// Names reach the screen through <Nombre> (Nombre.tsx), which splits each one once.

export const GUION_SUAVE = '\u00ad';
// A zero-width space a tag puts inside a word is a break the tag asks for: it becomes a soft
// hyphen, so the word is not cut there without one.
const ESPACIO_INVISIBLE = '\u200b';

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

// The positions in a word, given as its lower-case letters one per entry, where a new syllable
// begins, by the usual Spanish rules: one consonant goes with the vowel after it, two split
// unless they begin a syllable together, of more the last one or two go on; vowels split only
// in a hiatus.
function cortesSilabas(c: readonly string[]): number[] {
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
      if (j + 1 < siguiente && DIGRAFOS.has(c[j] + c[j + 1])) j++;
    }
    const k = unidades.length;
    const ultimoPar = k >= 2 ? c.slice(unidades[k - 2], siguiente).join('') : '';
    cortes.push(k >= 2 && GRUPO_INSEPARABLE.test(ultimoPar) ? unidades[k - 2] : unidades[k - 1]);
    i = siguiente;
  }
  return cortes;
}

// A stretch of text that may hold a long word: letters, the marks on them, the joiners inside
// some scripts' letters, and the breaks a tag already placed. Anything else ends a word.
const RE_TRAMO = /(?:[\p{L}\p{M}\u200c\u00ad\u200b]|\u200d)+/gu;
const RE_LETRA = /^\p{L}/u;

let segmentador: Intl.Segmenter | null = null;

// The characters a reader sees (grapheme clusters): a letter from outside the basic plane, a
// letter with its combining marks, an emoji sequence or a flag is one, and a break never falls
// inside one.
function caracteres(texto: string): string[] {
  segmentador ??= new Intl.Segmenter('es', { granularity: 'grapheme' });
  return Array.from(segmentador.segment(texto), (s) => s.segment);
}

// The plain lower-case letter a character stands for: a styled maths letter (𝐀) or a letter
// written with combining marks syllabifies as the letter it shows.
function letraBase(c: string): string {
  const k = c.normalize('NFKC').toLowerCase();
  return k.length === 1 ? k : String.fromCodePoint(k.normalize('NFD').codePointAt(0) as number);
}

const esCorteDado = (c: string) => c === GUION_SUAVE || c === ESPACIO_INVISIBLE;

// One stretch with a soft hyphen at each syllable break of its long words.
function partirTramo(tramo: string): string {
  const cs = caracteres(tramo);
  let salida = '';
  let i = 0;
  while (i < cs.length) {
    if (!RE_LETRA.test(cs[i])) {
      salida += cs[i++];
      continue;
    }
    // A word: its letters, and before which of them its tag already breaks.
    const letras: string[] = [];
    const dados = new Set<number>();
    let j = i;
    while (j < cs.length) {
      if (RE_LETRA.test(cs[j])) letras.push(cs[j]);
      else if (esCorteDado(cs[j]) && j + 1 < cs.length && RE_LETRA.test(cs[j + 1])) dados.add(letras.length);
      else break;
      j++;
    }
    if (letras.length < LETRAS_MINIMAS) {
      salida += cs.slice(i, j).join('');
    } else {
      const cortes = cortesSilabas(letras.map(letraBase)).filter((k) => k >= MINIMO_LADO && letras.length - k >= MINIMO_LADO);
      for (const k of cortes) dados.add(k);
      salida += letras.map((l, k) => (dados.has(k) ? GUION_SUAVE + l : l)).join('');
    }
    i = j;
  }
  return salida;
}

// The text with a soft hyphen at each syllable break of its long words. Shown names go
// through <Nombre>, which keeps what this gives.
export function conGuiones(texto: string): string {
  return texto.replace(RE_TRAMO, (tramo) => (tramo.length < LETRAS_MINIMAS ? tramo : partirTramo(tramo)));
}
