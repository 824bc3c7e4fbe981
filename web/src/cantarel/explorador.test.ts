import { indiceCatalogo } from '../catalogo/indice';
import { textoClave } from '../catalogo/normalizar';
import { segundosReposo } from './reposo';
import {
  entradasVisibles,
  LETRAS_EXPLORADOR,
  letrasConArtistas,
  letraTecleada,
  paginaExplorador,
  representantes,
  textoCanciones,
} from './explorador';
import { COLORES_GENERO, iconoGenero, tonoGenero } from './PortadaGenero';
import { pistaDePrueba as pista } from '../pruebas/pistas';

describe('páginas del explorador', () => {
  // [visibles, mostrar] → [mostradas, restantes]
  it.each([
    [0, 90, 0, 0],
    [89, 90, 89, 0],
    [90, 90, 90, 0],
    [91, 90, 90, 1],
    [250, 90, 90, 160],
    [250, 180, 180, 70],
    [250, 270, 250, 0],
  ])('%i visibles mostrando hasta %i', (visibles, mostrar, mostradas, restantes) => {
    expect(paginaExplorador(visibles, mostrar)).toEqual({ mostradas, restantes });
  });
});

describe('letras del explorador', () => {
  it('son 28: #, A a N, Ñ, O a Z', () => {
    expect(LETRAS_EXPLORADOR).toHaveLength(28);
    expect(LETRAS_EXPLORADOR.slice(0, 2)).toEqual(['#', 'A']);
    expect(LETRAS_EXPLORADOR.slice(14, 16)).toEqual(['N', 'Ñ']);
    expect(LETRAS_EXPLORADOR[27]).toBe('Z');
  });

  it.each([
    ['a', 'A'],
    ['ñ', 'Ñ'],
    ['Ñ', 'Ñ'],
    ['#', '#'],
    ['é', null],
    ['1', null],
    [' ', null],
    ['Enter', null],
    ['ArrowLeft', null],
  ])('la tecla %j elige %j', (tecla, letra) => {
    expect(letraTecleada(tecla)).toBe(letra);
  });

  it('cuentan sólo las letras con artistas', () => {
    const l = letrasConArtistas([
      { nombre: 'Ñandú', total: 1 },
      { nombre: 'Álvaro', total: 2 },
      { nombre: '¡Ay!', total: 1 },
    ]);
    expect([...l].sort()).toEqual(['#', 'A', 'Ñ']);
  });
});

describe('filtro del explorador', () => {
  const lista = [
    { nombre: 'Rock en Español', total: 3 },
    { nombre: 'Cumbia_Sonidera', total: 1 },
    { nombre: 'Balada', total: 2 },
  ];
  const claves = lista.map((e) => textoClave(e.nombre));
  it.each([
    ['', ['Rock en Español', 'Cumbia_Sonidera', 'Balada']],
    ['espanol', ['Rock en Español']],
    ['  ROCK   EN ', ['Rock en Español']],
    ['cumbia sonidera', ['Cumbia_Sonidera']],
    ['a', ['Rock en Español', 'Cumbia_Sonidera', 'Balada']],
    ['jazz', []],
  ])('%j', (filtro, nombres) => {
    expect(entradasVisibles(lista, claves, filtro).map((e) => e.nombre)).toEqual(nombres);
  });

  it('escribe los totales en singular y plural con separador de miles', () => {
    expect(textoCanciones(1)).toBe('1 canción');
    expect(textoCanciones(0)).toBe('0 canciones');
    expect(textoCanciones(12345)).toBe('12,345 canciones');
  });
});

describe('representantes de artistas', () => {
  const pistas = [
    pista(0, { artista: 'Luna', categoria: 'Luna' }),
    pista(1, { artista: 'luna', portada: '/c/luna.jpg', categoria: 'luna' }),
    pista(2, { artista: 'Luna', portada: '/c/otra.jpg', categoria: 'Luna' }),
    pista(3, { artista: 'Sol', portada: '/c/sol.jpg', categoria: 'Sol' }),
    pista(4, { artista: 'Sol', portada: '/c/sol2.jpg', categoria: 'Sol' }),
    pista(5, { artista: '', categoria: 'Sin artista' }),
  ];
  it.each([
    ['una lista suelta', pistas],
    ['las pistas de un índice', indiceCatalogo(pistas).normalizadas],
  ])('con %s: la primera pista, o la primera con portada si aquella no tiene', (_caso, lista) => {
    const r = representantes(lista);
    expect(r.get('luna')?.id).toBe('l:/m/1.mp3');
    expect(r.get('sol')?.id).toBe('l:/m/3.mp3');
    expect(r.get('sin artista')?.id).toBe('l:/m/5.mp3');
  });
});

describe('portada generada de un género', () => {
  it.each([
    ['Vals', '#12a99f', 'vinyl-fill'],
    ['Bolero', '#367af4', 'heart-fill'],
    ['Punk', '#c34cc8', 'lightning-fill'],
    ['Jazz', '#df8e20', 'music-note-beamed'],
    ['Salsa', '#dd4266', 'vinyl-fill'],
    ['Rock', '#8d69de', 'lightning-fill'],
    ['ROCK', '#8d69de', 'lightning-fill'],
    ['Banda y norteño', '#c34cc8', 'vinyl-fill'],
    ['🎸 Guitarra', '#367af4', 'vinyl-fill'],
    ['Rock romántico', '#8d69de', 'lightning-fill'],
    ['Balada Romántica', undefined, 'heart-fill'],
    ['Electrónica', '#367af4', 'soundwave'],
    ['Reggaetón mexicano', '#c34cc8', 'mic-fill'],
    ['Hip_Hop', undefined, 'mic-fill'],
  ])('%s', (nombre, color, icono) => {
    if (color) expect(COLORES_GENERO[tonoGenero(nombre)]).toBe(color);
    expect(iconoGenero(nombre)).toBe(icono);
  });
});

describe('tiempo de reposo', () => {
  it.each([
    [undefined, 10],
    [null, 10],
    ['30', 10],
    [Number.NaN, 10],
    [0, 0],
    [5, 5],
    [2.5, 2.5],
    [-3, 0],
    [3600, 3600],
    [5000, 3600],
    [Number.POSITIVE_INFINITY, 3600],
  ])('%j → %j s', (valor, segundos) => {
    expect(segundosReposo(valor)).toBe(segundos);
  });
});
