import { datosDePortada, esGenerico, limpiarNombre } from './datosDePortada';

describe('artista y álbum para buscar la portada', () => {
  it.each([
    ['03 - Luna Llena.mp3', 'Luna Llena'],
    ['  7_Sol.FLAC', 'Sol'],
    ['Sol.mp3 ', 'Sol.mp3'],
    ['12.. Tema.opus', 'Tema'],
    ['Disco.mp3.bak', 'Disco.mp3.bak'],
    ['2024', '2024'],
  ])('limpia %j', (texto, limpio) => {
    expect(limpiarNombre(texto)).toBe(limpio);
  });

  it.each([
    ['', true],
    ['Varios Artistas', true],
    ['MÚSICA', true],
    ['01 - Algo', true],
    ['01_Algo', true],
    ['Corridos', true],
    ['corridos 2024', true],
    ['Corridos_Belicos', false],
    ['Banda y Norteño', true],
    ['banda y norteno mix', true],
    ['Top 5', true],
    ['Top 50', false],
    ['Estrenos', true],
    ['Los Corridos', false],
    ['Amparo Vidal', false],
  ])('%j es genérico: %s', (texto, generico) => {
    expect(esGenerico(texto)).toBe(generico);
  });

  // [artista, álbum, título] → [artista, álbum]
  it.each([
    ['Amparo Vidal', 'Boleros de Oro', 'Luna', 'Amparo Vidal', 'Boleros de Oro'],
    ['01 - Amparo Vidal', '', 'Luna', '', ''],
    ['01 - Amparo Vidal', '', 'Luna - Amparo Vidal', 'Amparo Vidal', ''],
    ['Varios', 'Música', 'Luna de papel - Amparo Vidal (En vivo) [HD]', 'Amparo Vidal', ''],
    ['', '', 'Tema - Grupo Sol, Grupo Luna', 'Grupo Sol', ''],
    ['Música', '', 'Tema - Grupo Sol feat. Otro', 'Grupo Sol', ''],
    ['Música', '', 'Tema - Grupo Sol FT Otro', 'Grupo Sol', ''],
    ['Música', '', 'Tema - Grupo Soft', 'Grupo Soft', ''],
    ['Música', '', 'Tema-Grupo Sol', '', ''],
    ['Música', '', 'Uno - Dos - Tres', '', ''],
    ['Música', '', 'Tema - Varios', '', ''],
    ['Corridos', '02 - Álbum.mp3', 'Tema - 05 - x', '', 'Álbum'],
  ])('%j / %j / %j', (artista, album, titulo, a, b) => {
    expect(datosDePortada({ artista, album, titulo })).toEqual({ artista: a, album: b });
  });

  it('sin pista no hay nada que buscar', () => {
    expect(datosDePortada(null)).toEqual({ artista: '', album: '' });
  });
});
