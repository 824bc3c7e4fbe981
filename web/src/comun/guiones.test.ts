import { conGuiones, GUION_SUAVE } from './guiones';

// The soft hyphens shown as "-", to read the table.
const partida = (texto: string) => conGuiones(texto).split(GUION_SUAVE).join('-');

// Where a reader sees one character end and the next begin, in UTF-16 positions.
const limites = (texto: string) => {
  const s = new Intl.Segmenter('es', { granularity: 'grapheme' });
  return new Set([...s.segment(texto)].map((c) => c.index));
};
const SURROGADO_SOLO = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

describe('guiones suaves entre sílabas', () => {
  it.each([
    // one consonant goes with the next vowel; two split; digraphs stay whole
    ['Extraordinariamente', 'Ex-tra-or-di-na-ria-men-te'],
    ['Guadalajareño', 'Gua-da-la-ja-re-ño'],
    ['ferrocarril', 'fe-rro-ca-rril'],
    ['Campechanos', 'Cam-pe-cha-nos'],
    ['Cumbanchabambá', 'Cum-ban-cha-bam-bá'],
    // pairs that begin a syllable together, and three or four consonants
    ['Sombrerero', 'Som-bre-re-ro'],
    ['instrucción', 'ins-truc-ción'],
    ['Transporte', 'Trans-por-te'],
    // diphthongs stay, a hiatus splits; a y before a vowel is a consonant
    ['Internacional', 'In-ter-na-cio-nal'],
    ['Policíacamente', 'Po-li-cí-a-ca-men-te'],
    ['Paraguayos', 'Pa-ra-gua-yos'],
    // never one letter alone at either end
    ['Atlánticamente', 'Atlán-ti-ca-men-te'],
    ['Aeropuerto', 'Ae-ro-puer-to'],
    // capitals, names from other languages
    ['ROMÁNTICOS', 'RO-MÁN-TI-COS'],
    ['Strangeways', 'Stran-ge-ways'],
    // words that fit every box, and what is not a letter, stay as they are
    ['Canción 001', 'Canción 001'],
    ['Mariachi Internacional Guadalajareño, 1998', 'Mariachi In-ter-na-cio-nal Gua-da-la-ja-re-ño, 1998'],
  ])('%s', (texto, esperado) => {
    expect(partida(texto)).toBe(esperado);
  });
});

describe('guiones entre caracteres enteros', () => {
  // Letters outside the basic plane are two UTF-16 units; a letter with combining marks, an
  // emoji sequence or a flag are several: a break falls only between whole ones.
  it.each([
    // styled maths letters count as the letters they show
    ['a𝐀𝐁a𝐂𝐃a𝐄𝐅aaaacanción', 'a𝐀-𝐁a𝐂-𝐃a-𝐄-𝐅a-a-a-a-can-ción'],
    ['𝐈𝐧𝐭𝐞𝐫𝐧𝐚𝐜𝐢𝐨𝐧𝐚𝐥', '𝐈𝐧-𝐭𝐞𝐫-𝐧𝐚-𝐜𝐢𝐨-𝐧𝐚𝐥'],
    ['𝐂𝐀𝐍𝐂𝐈𝐎\u0301𝐍𝐄𝐒𝐃𝐄𝐋𝐀𝐌𝐎𝐑', '𝐂𝐀𝐍-𝐂𝐈𝐎\u0301-𝐍𝐄𝐒-𝐃𝐄-𝐋𝐀-𝐌𝐎𝐑'],
    // combining marks stay on their letter, which keeps its accent for the syllables
    ['Policíacamente'.normalize('NFD'), 'Po-li-cí-a-ca-men-te'.normalize('NFD')],
    ['Z\u0335a\u0335p\u0335a\u0335t\u0335e\u0335a\u0335d\u0335o\u0335s\u0335', 'Z\u0335a\u0335-p\u0335a\u0335-t\u0335e\u0335-a\u0335-d\u0335o\u0335s\u0335'],
    // emoji sequences and flags are whole, and end a word
    ['👨‍👩‍👧‍👦Extraordinariamente🇲🇽🇨🇴Guadalajareño', '👨‍👩‍👧‍👦Ex-tra-or-di-na-ria-men-te🇲🇽🇨🇴Gua-da-la-ja-re-ño'],
    ['🏳️‍🌈🏴󠁧󠁢󠁳󠁣󠁴󠁿👍🏽❤️‍🔥 Internacional', '🏳️‍🌈🏴󠁧󠁢󠁳󠁣󠁴󠁿👍🏽❤️‍🔥 In-ter-na-cio-nal'],
  ])('%s', (texto, esperado) => {
    const salida = conGuiones(texto);
    expect(partida(texto)).toBe(esperado);
    expect(salida.replaceAll(GUION_SUAVE, '')).toBe(texto);
    expect(salida).not.toMatch(SURROGADO_SOLO);
    // Each soft hyphen stands where one character ends and the next begins.
    const bordes = limites(texto);
    let enTexto = 0;
    for (const c of salida) {
      if (c === GUION_SUAVE) expect(bordes.has(enTexto)).toBe(true);
      else enTexto += c.length;
    }
  });

  it('las marcas de corte de la etiqueta se respetan, y un espacio invisible entre letras se parte con guion', () => {
    expect(partida('Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo')).toBe('Mur-cié-la-go-si-dé-reo');
    expect(partida('Quetzal\u200bcoatlismo')).toBe('Quet-zal-co-a-tlis-mo');
    // Short words keep their marks as they were.
    expect(conGuiones('Ana\u200bBel')).toBe('Ana\u200bBel');
  });
});
