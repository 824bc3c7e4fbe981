import { barrasRanking, direccionAdministracion, enLinea, equipoPredeterminado, sesionesDe, umbralDeTexto } from './reglas';

const AHORA = Date.parse('2026-03-01T12:00:00Z');

describe('en línea', () => {
  it.each([
    ['2026-03-01 11:58:31', true], // 89 s
    ['2026-03-01 11:58:30', false], // 90 s
    ['2026-03-01 11:50:00', false],
    ['2026-03-01 12:05:00', true], // ahead of this clock
    [null, false],
    ['', false],
    ['ayer', false],
    [1772366400000, false],
  ])('%s → %s', (latido, esperado) => expect(enLinea(latido, AHORA)).toBe(esperado));
});

describe('ranking', () => {
  it.each([
    [[5, 10, 2.5], [50, 100, 25]],
    [[0, 0], [0, 0]],
    [[3], [100]],
    [[7, 7, 7, 7, 7, 7, 70], [100, 100, 100, 100, 100, 100]], // only the first six, the seventh ignored
  ])('veces %j → anchos %j', (veces, anchos) => {
    const barras = barrasRanking(veces.map((v, i) => ({ pista: `P${i}`, veces: v })));
    expect(barras.map((b) => b.ancho)).toEqual(anchos);
  });
});

describe('equipo de los comandos remotos', () => {
  const sesiones = [{ id: 'primera' }, { id: 'segunda' }];
  it.each([
    ['', { sesion: 'propia' }, sesiones, 'propia'],
    ['', { sesion: '' }, sesiones, 'primera'],
    ['', {}, sesiones, 'primera'],
    ['', null, [], ''],
    ['elegido', { sesion: 'propia' }, sesiones, 'elegido'],
  ])('elegido %j, estado %j → %j', (elegido, estado, lista, esperado) =>
    expect(equipoPredeterminado(elegido, estado, lista)).toBe(esperado),
  );
});

describe('respuesta de equipos', () => {
  it('sin lista de sesiones falla con su texto; los elementos que no son objetos se dejan', () => {
    for (const r of [{}, { sesiones: null }, { sesiones: {} }, null]) {
      expect(() => sesionesDe(r as never)).toThrow('Respuesta del servidor ilegible: falta la lista de sesiones');
    }
    expect(sesionesDe({ sesiones: [{ id: 'a' }, null, 'b', [1]] as never })).toEqual([{ id: 'a' }]);
  });
});

it.each([
  ['https://ondal.example', 'https://ondal.example/admin/equipos'],
  ['https://ondal.example///', 'https://ondal.example/admin/equipos'],
  ['http://127.0.0.1:8765/base/', 'http://127.0.0.1:8765/base/admin/equipos'],
])('administración de %s', (servidor, url) => expect(direccionAdministracion(servidor)).toBe(url));

it.each([
  ['', 0],
  ['5', 5],
  [' 1000 ', 1000],
  ['1001', null],
  ['-1', null],
  ['2.5', null],
  ['abc', null],
])('umbral %j → %j', (texto, umbral) => expect(umbralDeTexto(texto)).toBe(umbral));
