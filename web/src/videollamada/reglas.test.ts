import {
  TEXTO_EXPULSADO,
  TEXTO_LLENA,
  TEXTO_TERMINADA,
  TEXTO_VENCIDA,
  calidadConjunta,
  calidadDe,
  esperaReconexion,
  finPorCierre,
  textoErrorMedios,
  topeVideo,
  type Calidad,
} from './reglas';

describe('cierres del socket de señal', () => {
  it.each([
    [4003, { estado: 'terminada', texto: TEXTO_TERMINADA }],
    [4004, { estado: 'expulsado', texto: TEXTO_EXPULSADO }],
    [4005, { estado: 'error', texto: TEXTO_LLENA }],
    [4002, { estado: 'error', texto: TEXTO_VENCIDA }],
    [1000, null],
    [1006, null],
    [4001, null],
    [4006, null],
  ])('código %i', (codigo, fin) => {
    expect(finPorCierre(codigo)).toEqual(fin);
  });
});

it('espera de reconexión: se dobla desde 700 ms hasta 8 s', () => {
  expect([1, 2, 3, 4, 5, 6, 8].map(esperaReconexion)).toEqual([700, 1400, 2800, 5600, 8000, 8000, 8000]);
});

it.each([
  [0, 1_300_000],
  [1, 1_300_000],
  [2, 800_000],
  [3, 480_000],
  [5, 480_000],
])('tope de video con %i pares: %i bit/s', (n, tope) => {
  expect(topeVideo(n)).toBe(tope);
});

describe('calidad de un enlace', () => {
  it.each([
    [0, 0, 0, 'buena'],
    [0.22, 0, 100, 'buena'],
    [0.221, 0, 100, 'media'],
    [0.5, 0, 100, 'media'],
    [0.501, 0, 100, 'mala'],
    [0.05, 3, 97, 'buena'],
    [0.05, 4, 96, 'media'],
    [0.05, 8, 92, 'media'],
    [0.05, 9, 91, 'mala'],
    [0.05, 5, 0, 'mala'],
  ] as const)('rtt %f s, %i perdidos de %i recibidos: %s', (rtt, perdidos, recibidos, calidad) => {
    expect(calidadDe(rtt, perdidos, recibidos)).toBe(calidad);
  });

  it.each([
    [[], 'sin-datos'],
    [['sin-datos', 'sin-datos'], 'sin-datos'],
    [['buena', 'sin-datos'], 'buena'],
    [['buena', 'media'], 'media'],
    [['media', 'mala', 'buena'], 'mala'],
  ] as [Calidad[], Calidad][])('conjunta de %j: %s', (lista, calidad) => {
    expect(calidadConjunta(lista)).toBe(calidad);
  });
});

it.each([
  ['NotAllowedError', 'No diste permiso para la cámara o el micrófono. Actívalo en los ajustes del equipo e inténtalo otra vez.'],
  ['SecurityError', 'No diste permiso para la cámara o el micrófono. Actívalo en los ajustes del equipo e inténtalo otra vez.'],
  ['NotFoundError', 'Este equipo no tiene cámara o micrófono disponible.'],
  ['OverconstrainedError', 'Este equipo no tiene cámara o micrófono disponible.'],
  ['NotReadableError', 'La cámara o el micrófono está siendo usado por otra aplicación.'],
  ['AbortError', 'No se pudo abrir la cámara o el micrófono.'],
  [undefined, 'No se pudo abrir la cámara o el micrófono.'],
])('fallo de medios %s', (nombre, texto) => {
  expect(textoErrorMedios(nombre === undefined ? 'x' : { name: nombre })).toBe(texto);
});
