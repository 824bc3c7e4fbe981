import { conGuiones, GUION_SUAVE } from './guiones';

// The soft hyphens shown as "-", to read the table.
const partida = (texto: string) => conGuiones(texto).split(GUION_SUAVE).join('-');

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
