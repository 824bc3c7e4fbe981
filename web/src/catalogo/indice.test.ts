import type { Pista } from '../tipos/catalogo';
import { pistaCoincide, textoBusqueda } from './busqueda';
import { PISTAS_POR_BLOQUE } from './clavesBusqueda';
import { indiceCatalogo } from './indice';
import { PISTAS_POR_TANDA } from './posicionesCategoria';
import { pistasNormalizar } from './normalizar';

function pista(campos: Partial<Pista>): Pista {
  return {
    id: 'l:/m/a.mp3', titulo: 'Tema', artista: '', album: '', genero: '', duracion: 0, tipo: 'audio', origen: 'local',
    ruta: '/m/a.mp3', portada: null, cdg: null, tamano: 0, karaoke: false, categoria: '', ...campos,
  };
}

const catalogo = [
  pista({ titulo: 'Canción Triste', artista: 'Éxitos_del Ayer', genero: 'Balada', categoria: 'x' }),
  pista({ titulo: 'foo_bar', artista: 'unknown artist', genero: '', categoria: 'y' }),
  pista({ titulo: 'Ñoño', artista: 'Ñu', genero: 'Cumbia', categoria: 'Ñu' }),
  pista({ titulo: 'Otra', artista: '¡Ay!', genero: 'cumbia', categoria: '¡Ay!' }),
];

describe('índice del catálogo', () => {
  it('guarda por pista las claves de los filtros y de la búsqueda', () => {
    const i = indiceCatalogo(catalogo);
    expect(i.normalizadas).toEqual(pistasNormalizar(catalogo));
    expect(i.normalizadas.map((_, n) => [i.clavesGenero[n], i.clavesCategoria[n], i.letras[n]])).toEqual([
      ['balada', 'exitos del ayer', 'E'],
      ['sin genero', 'sin artista', 'S'],
      ['cumbia', 'nu', 'Ñ'],
      ['cumbia', '¡ay!', '#'],
    ]);
    expect(i.generos).toEqual([
      { nombre: 'Balada', total: 1 },
      { nombre: 'Cumbia', total: 2 },
      { nombre: 'Sin género', total: 1 },
    ]);
    expect(i.artistas.map((a) => a.nombre)).toEqual(['¡Ay!', 'Éxitos del Ayer', 'Ñu', 'Sin artista']);
  });

  it('guarda una sola vez cada pista local; las del servidor quedan como llegaron', () => {
    const local = pista({ ruta: '/m/Cumbia/Los Tigres/a.mp3', artista: 'Los Tigres', genero: '', categoria: 'Cumbia' });
    const servidor = pista({ origen: 'servidor', ruta: '/m.mp3?f=Cumbia', artista: 'Música', categoria: 'Música' });
    const igual = pista({ artista: 'Ana', genero: 'Rock', categoria: 'Ana' });
    const i = indiceCatalogo([local, servidor, igual]);
    expect(i.normalizadas[0]).toBe(local);
    expect(local).toMatchObject({ artista: 'Los Tigres', genero: '', categoria: 'Los Tigres' });
    expect(i.normalizadas[1]).not.toBe(servidor);
    expect(servidor).toMatchObject({ artista: 'Música', genero: '', categoria: 'Música' });
    expect(i.normalizadas[1]).toMatchObject({ artista: '', categoria: 'Sin artista' });
    expect(i.normalizadas[2]).toBe(igual);
  });

  it('se calcula una vez por catálogo, con las claves de búsqueda en segundo plano', async () => {
    const lista = Array.from({ length: 2 * PISTAS_POR_BLOQUE + 1 }, (_, n) => catalogo[n % 4]);
    const i = indiceCatalogo(lista);
    expect(indiceCatalogo(lista)).toBe(i);
    expect(indiceCatalogo([...lista])).not.toBe(i);
    const j = indiceCatalogo(lista.slice(1));
    await new Promise((r) => setTimeout(r, 50));
    const claves = j.busquedas();
    expect(claves.hechas).toBe(2 * PISTAS_POR_BLOQUE);
    expect(j.busquedas()).toBe(claves);
    // An older catalogue still gets its keys when asked.
    expect(i.busquedas().hechas).toBe(2 * PISTAS_POR_BLOQUE + 1);
    const q = textoBusqueda('cumbia');
    expect([...claves.coincidencias(q)]).toEqual([...i.busquedas().coincidencias(q)].slice(1));
  });

  it('da las posiciones de cada artista en orden, antes o después de hacerlas en segundo plano', async () => {
    const lista = Array.from({ length: 2 * PISTAS_POR_TANDA + 3 }, (_, n) => catalogo[(n * 3) % 4]);
    const esperadas = (i: ReturnType<typeof indiceCatalogo>, clave: string) =>
      i.clavesCategoria.flatMap((c, n) => (c === clave ? [n] : []));
    const claves = ['exitos del ayer', 'sin artista', 'nu', '¡ay!'];
    // Asked at once: the background has not started, the answer is still whole.
    const pronto = indiceCatalogo(lista);
    for (const clave of claves) expect(pronto.posicionesCategoria(clave)).toEqual(esperadas(pronto, clave));
    const tarde = indiceCatalogo([...lista]);
    await new Promise((r) => setTimeout(r, 50));
    for (const clave of claves) expect(tarde.posicionesCategoria(clave)).toEqual(esperadas(tarde, clave));
    expect(tarde.posicionesCategoria('nadie')).toEqual([]);
  });

  it.each(['', '  ', 'cancion', 'TRISTE', 'foo_bar', 'foo bar', 'ñu', 'nu', 'sin artista', 'cumbia', 'triste\u0000exitos', 'ay!',
    'tema', 'ma\u0000te', 'e'])(
    'las claves guardadas coinciden como pistaCoincide (%j)',
    (consulta) => {
      // Titles in more than one block, one holding the separator itself.
      const lista = [...catalogo, ...Array.from({ length: PISTAS_POR_BLOQUE + 2 }, (_, n) => pista({ titulo: n % 2 ? 'Tema\u0000Tema' : `Tema ${n}` }))];
      const i = indiceCatalogo(lista);
      const q = textoBusqueda(consulta);
      expect([...i.busquedas().coincidencias(q)]).toEqual(i.normalizadas.map((p) => (pistaCoincide(p, consulta) ? 1 : 0)));
    },
  );

  it('la búsqueda ignora acentos y mayúsculas pero no el guion bajo', () => {
    const [triste, foo] = pistasNormalizar(catalogo);
    expect(pistaCoincide(triste, 'CANCION')).toBe(true);
    expect(pistaCoincide(triste, 'balada')).toBe(true);
    expect(pistaCoincide(foo, 'foo bar')).toBe(false);
    expect(pistaCoincide(foo, ' foo_b ')).toBe(true);
  });
});
