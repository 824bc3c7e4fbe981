import { describe, expect, it } from 'vitest';
import { bloqueMover, navegar, seleccionLimitar, tiempoTexto, type EntradaArtista } from './navegacion';

describe('tiempoTexto', () => {
  it.each([
    [0, '0:00'],
    [75.9, '1:15'],
    [59.999, '0:59'],
    [3600, '60:00'],
    [-1, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
  ])('%s s → %s', (s, texto) => expect(tiempoTexto(s)).toBe(texto));
});

describe('navegar', () => {
  const c = { seleccion: 2, filas: 5, hayElegida: true, preparando: false };
  it.each([
    ['subir', c, { tipo: 'seleccion', seleccion: 1 }],
    ['subir', { ...c, seleccion: 0 }, { tipo: 'seleccion', seleccion: 0 }],
    ['bajar', c, { tipo: 'seleccion', seleccion: 3 }],
    ['bajar', { ...c, seleccion: 4 }, { tipo: 'seleccion', seleccion: 4 }],
    // With 400 rows shown "bajar" stops at the last of them.
    ['bajar', { ...c, seleccion: 399, filas: 400 }, { tipo: 'seleccion', seleccion: 399 }],
    ['bajar', { ...c, seleccion: 0, filas: 0 }, { tipo: 'seleccion', seleccion: 0 }],
    ['izquierda', c, { tipo: 'bloque', paso: -1 }],
    ['derecha', c, { tipo: 'bloque', paso: 1 }],
    ['aceptar', c, { tipo: 'confirmar', accion: 'tocar' }],
    ['reproducir', c, { tipo: 'confirmar', accion: 'tocar' }],
    ['vip', c, { tipo: 'confirmar', accion: 'vip' }],
    ['encolar', c, { tipo: 'confirmar', accion: 'cola' }],
    // While a start is prepared, or with nothing selected, nothing opens.
    ['aceptar', { ...c, preparando: true }, null],
    ['vip', { ...c, preparando: true }, null],
    ['encolar', { ...c, preparando: true }, null],
    ['reproducir', { ...c, hayElegida: false }, null],
    ['genero', c, { tipo: 'explorador', modo: 'generos' }],
    ['abecedario', c, { tipo: 'explorador', modo: 'letras' }],
    ['buscar', c, { tipo: 'buscar' }],
    ['cola', c, { tipo: 'cola' }],
    ['ranking', c, null],
    ['algo', c, null],
  ])('%s', (accion, ctx, esperado) => expect(navegar(accion, ctx)).toEqual(esperado));
});

describe('bloqueMover', () => {
  const a = (nombre: string, letra: string): EntradaArtista => ({ nombre, clave: nombre.toLowerCase(), letra });
  const artistas = [a('Ana', 'A'), a('Arturo', 'A'), a('Beto', 'B'), a('Carla', 'C')];
  it.each([
    ['no artist, right: the first', null, null, 1, 'Ana'],
    ['no artist, left: the one before the last', null, null, -1, 'Beto'],
    ['first artist, left: the last', 'ana', null, -1, 'Carla'],
    ['last artist, right: round to the first', 'carla', null, 1, 'Ana'],
    ['middle, right', 'arturo', null, 1, 'Beto'],
    ['with a letter only its artists count', 'arturo', 'A', 1, 'Ana'],
    ['with a letter, from no artist', null, 'A', -1, 'Ana'],
    ['an artist not in the list counts as none', 'zoe', null, 1, 'Ana'],
  ] as const)('%s', (_caso, actual, letra, paso, esperado) =>
    expect(bloqueMover(artistas, actual, letra, paso)).toBe(esperado),
  );
  it('gives nothing without candidates', () => {
    expect(bloqueMover([], null, null, 1)).toBeNull();
    expect(bloqueMover(artistas, null, 'Z', 1)).toBeNull();
  });
});

it('seleccionLimitar keeps the selection on the last row of a shorter list', () => {
  expect([seleccionLimitar(7, 3), seleccionLimitar(2, 3), seleccionLimitar(5, 0), seleccionLimitar(-2, 3)]).toEqual([
    2, 2, 0, 0,
  ]);
});
