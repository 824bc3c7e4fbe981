import { codigoParaPersonas, duracionTexto, fechaTexto, handleLimpio, iniciales } from './formatos';

it.each([
  ['Ana María López', 'AM'],
  ['  ana  ', 'A'],
  ['élia ñoño', 'ÉÑ'],
  ['', '?'],
  ['   ', '?'],
  ['😀 bar', '😀B'],
])('iniciales de %j: %s', (nombre, res) => {
  expect(iniciales(nombre)).toBe(res);
});

it.each([
  [0, '0:00'],
  [59, '0:59'],
  [61, '1:01'],
  [599, '9:59'],
  [3599, '59:59'],
  [3600, '1:00:00'],
  [3661, '1:01:01'],
  [36000 + 5, '10:00:05'],
])('duración %i s: %s', (s, texto) => {
  expect(duracionTexto(s)).toBe(texto);
});

it.each([
  ['123456789', '123-456-789'],
  ['123-456-78', '123-456-78'],
  ['12a3 4', '123-4'],
  ['1234567890123', '123-456-789'],
  ['', ''],
])('código %j para personas: %j', (texto, res) => {
  expect(codigoParaPersonas(texto)).toBe(res);
});

it.each([
  ['@Ana.Bar_1', 24, 'Ana.Bar_1'],
  ['ana maría-ñ', 24, 'anamara'],
  ['a'.repeat(30), 24, 'a'.repeat(24)],
  ['a'.repeat(30), null, 'a'.repeat(30)],
])('usuario %j (límite %s): %j', (texto, limite, res) => {
  expect(handleLimpio(texto, limite)).toBe(res);
});

it('fechas del historial en español de México, con hora de dos dígitos', () => {
  const esperado = new Intl.DateTimeFormat('es-MX', {
    day: 'numeric',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
  }).format(new Date(2025, 2, 7, 9, 5, 0));
  expect(fechaTexto('2025-03-07 09:05:00')).toBe(esperado);
  expect(fechaTexto('2025-03-07T09:05:00')).toBe(esperado);
  expect(esperado).toMatch(/7.*mar.*09:05/);
  expect(fechaTexto('ayer')).toBe('ayer');
});
