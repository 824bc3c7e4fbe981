import { describe, expect, it } from 'vitest';
import type { Pista } from '../tipos/catalogo';
import { indiceCatalogo } from '../catalogo/indice';
import { pistaDePrueba } from '../pruebas/pistas';
import { agrupar, artistasDe, filtrar, grupoIndice, type Filtros } from './filtros';

let n = 0;
const pista = (titulo: string, artista: string, genero: string, extra: Partial<Pista> = {}) =>
  pistaDePrueba(++n, { titulo, artista, genero, duracion: 180, tamano: 1, categoria: artista, ...extra });

const pistas = [
  pista('Marea', 'Los Faroles', 'Cumbia'),
  pista('Caracol', 'los faroles', 'cumbia', { portada: '/c/caracol.jpg' }),
  pista('Luna de papel', 'Amparo Vidal', 'Bolero', { karaoke: true, cdg: '/m/luna.cdg' }),
  pista('Noche eléctrica', 'Grupo Relámpago', 'Rock', { tipo: 'video', ruta: '/m/noche.mp4' }),
  pista('Fuego lento', 'Grupo Relámpago', 'Rock'),
  pista('Paloma', 'Zenaida Robles', ''),
  pista('Ñandú', 'Ñu Banda', 'Rock', { tipo: 'video', karaoke: true }),
  pista('Tema sin nombre', '', 'Cumbia'),
];
const indice = indiceCatalogo(pistas);
// Each artist once, by name: "Ñ" after "N", no artist as "Sin artista".
const ARTISTAS_POR_NOMBRE = ['Amparo Vidal', 'Grupo Relámpago', 'Los Faroles', 'Ñu Banda', 'Sin artista', 'Zenaida Robles'];

const base: Filtros = {
  skin: 'sotaval',
  pestana: 'todo',
  fuente: 'local',
  favoritos: new Set(),
  descargas: new Set(),
  tipo: null,
  tipoBrindex: 'musica',
  genero: null,
  artista: null,
  letra: null,
  busqueda: '',
};
const titulos = (f: Partial<Filtros>) => filtrar(indice, { ...base, ...f }).map((i) => indice.normalizadas[i].titulo);

describe('filtrar', () => {
  it.each<[string, Partial<Filtros>, string[]]>([
    ['everything, in catalogue order', {}, pistas.map((p) => p.titulo)],
    ['genre by key: case and accents do not count', { genero: 'CUMBIA' }, ['Marea', 'Caracol', 'Tema sin nombre']],
    ['a missing genre is "Sin género"', { genero: 'sin genero' }, ['Paloma']],
    ['artist by the key of categoria', { artista: 'LOS FAROLES' }, ['Marea', 'Caracol']],
    ['no artist is "Sin artista"', { artista: 'Sin artista' }, ['Tema sin nombre']],
    ['letter of the artist', { letra: 'G' }, ['Noche eléctrica', 'Fuego lento']],
    ['Ñ is a letter of its own', { letra: 'Ñ' }, ['Ñandú']],
    ['no artist files under the S of "Sin artista"', { letra: 'S' }, ['Tema sin nombre']],
    ['search over title, artist, genre, without accents', { busqueda: 'electrica' }, ['Noche eléctrica']],
    ['search matches the genre too', { busqueda: 'BOLERO' }, ['Luna de papel']],
    ['blank search keeps all', { busqueda: '   ' }, pistas.map((p) => p.titulo)],
    ['filters add up', { genero: 'rock', busqueda: 'fuego' }, ['Fuego lento']],
    // Local favourites do not filter: the tab lists the whole catalogue.
    ['local favourites tab', { pestana: 'favoritos', favoritos: new Set(['/m/1.mp3']) }, pistas.map((p) => p.titulo)],
    ['server favourites tab', { pestana: 'favoritos', fuente: 'servidor', favoritos: new Set(['/m/1.mp3']) }, ['Marea']],
    ['downloads tab', { pestana: 'descargas', descargas: new Set(['/m/5.mp3']) }, ['Fuego lento']],
    // The queue tab has no filters of its own.
    ['queue tab ignores genre and search', { pestana: 'cola', genero: 'rock', busqueda: 'x' }, pistas.map((p) => p.titulo)],
    ['brindex music: neither video nor karaoke', { skin: 'brindex' }, ['Marea', 'Caracol', 'Fuego lento', 'Paloma', 'Tema sin nombre']],
    ['brindex karaokes', { skin: 'brindex', tipoBrindex: 'karaokes' }, ['Luna de papel', 'Ñandú']],
    ['brindex videos: video that is not karaoke', { skin: 'brindex', tipoBrindex: 'videos' }, ['Noche eléctrica']],
    ['brindex type does not apply in the queue tab', { skin: 'brindex', tipoBrindex: 'videos', pestana: 'cola' }, pistas.map((p) => p.titulo)],
    ['brindex type is no filter in the first skin', { tipoBrindex: 'videos' }, pistas.map((p) => p.titulo)],
    ['quelmar audio', { skin: 'quelmar', tipo: 'audio' }, ['Marea', 'Caracol', 'Fuego lento', 'Paloma', 'Tema sin nombre']],
    ['quelmar video', { skin: 'quelmar', tipo: 'video' }, ['Noche eléctrica']],
    ['quelmar karaoke', { skin: 'quelmar', tipo: 'karaoke' }, ['Luna de papel', 'Ñandú']],
  ])('%s', (_caso, f, esperado) => expect(titulos(f)).toEqual(esperado));
});

describe('agrupar', () => {
  it('one group per key of the artist, first spelling, first cover', () => {
    const g = agrupar(indice, null, 'general');
    expect(g.map((x) => [x.nombre, x.total])).toEqual([
      ['Los Faroles', 2],
      ['Amparo Vidal', 1],
      ['Grupo Relámpago', 2],
      ['Zenaida Robles', 1],
      ['Ñu Banda', 1],
      ['Sin artista', 1],
    ]);
    expect(g[0]).toMatchObject({ clave: 'los faroles', portada: '/c/caracol.jpg', icono: 'music-note-beamed', ruta: '/m/1.mp3' });
    expect(g[1].icono).toBe('mic-fill');
    expect(g[2].icono).toBe('film');
  });

  it('by genre, and sorted by name in the artists view', () => {
    expect(agrupar(indice, null, 'generos').map((x) => x.nombre)).toEqual(['Cumbia', 'Bolero', 'Rock', 'Sin género']);
    expect(agrupar(indice, null, 'artistas').map((x) => x.nombre)).toEqual(ARTISTAS_POR_NOMBRE);
  });

  it('groups only the positions given', () => {
    const pos = filtrar(indice, { ...base, genero: 'rock' });
    expect(agrupar(indice, pos, 'general').map((x) => x.pistas.map((p) => p.titulo))).toEqual([
      ['Noche eléctrica', 'Fuego lento'],
      ['Ñandú'],
    ]);
  });

  it('the chosen group is the one with the key, else the first', () => {
    const g = agrupar(indice, null, 'general');
    expect(grupoIndice(g, 'grupo relampago')).toBe(2);
    expect(grupoIndice(g, 'nadie')).toBe(0);
    expect(grupoIndice(g, null)).toBe(0);
  });
});

it('artistasDe counts the artists of the chosen genre only', () => {
  expect(artistasDe(indice, null).map((a) => a.nombre)).toEqual(ARTISTAS_POR_NOMBRE);
  expect(artistasDe(indice, 'ROCK')).toEqual([
    { nombre: 'Grupo Relámpago', total: 2, clave: 'grupo relampago', letra: 'G' },
    { nombre: 'Ñu Banda', total: 1, clave: 'nu banda', letra: 'Ñ' },
  ]);
});
