import { describe, expect, it } from 'vitest';
import { MARGEN_FILAS, ventanaNecesaria, type Ventana } from './ventanaFilas';

// Rows of 50 px, but row 12 wraps to 130 px.
const paso = (i: number) => (i === 12 ? 130 : 50);
// Where row i starts with those steps and row 0 at 0.
const inicio = (i: number) => {
  let s = 0;
  for (let k = 0; k < i; k++) s += paso(k);
  return s;
};

describe('ventanaNecesaria', () => {
  const M = MARGEN_FILAS;
  const casos: { que: string; total?: number; ancla?: number; desde: number; actual: Ventana; ventana: Ventana; primera: number }[] = [
    { que: 'the top of the list', desde: 0, actual: { ini: 0, fin: 0 }, ventana: { ini: 0, fin: 10 + M }, primera: 0 },
    { que: 'a window that still covers the view with rows to spare stays', desde: 100,
      actual: { ini: 0, fin: 10 + M }, ventana: { ini: 0, fin: 10 + M }, primera: 2 },
    { que: 'near its edge it moves, around the view', desde: inicio(19), actual: { ini: 0, fin: 10 + M },
      ventana: { ini: 19 - M, fin: 29 + M }, primera: 19 },
    { que: 'a tall row counts its height', desde: inicio(13), actual: { ini: 0, fin: 0 },
      ventana: { ini: 13 - M, fin: 23 + M }, primera: 13 },
    { que: 'a view inside the tall row starts with it', desde: inicio(12) + 60, actual: { ini: 0, fin: 0 },
      ventana: { ini: 12 - M, fin: 22 + M }, primera: 12 },
    { que: 'the anchor may lie far below the view', ancla: 300, desde: inicio(40), actual: { ini: 290, fin: 330 },
      ventana: { ini: 40 - M, fin: 50 + M }, primera: 40 },
    { que: 'the end of the list', total: 100, ancla: 50, desde: inicio(95), actual: { ini: 40, fin: 70 },
      ventana: { ini: 95 - M, fin: 100 }, primera: 95 },
    { que: 'every row built (no layout before) shrinks to the view', desde: 0, actual: { ini: 0, fin: 400 },
      ventana: { ini: 0, fin: 10 + M }, primera: 0 },
  ];
  it.each(casos)('$que', ({ total = 400, ancla = 0, desde, actual, ventana, primera }) => {
    const r = ventanaNecesaria(paso, total, { i: ancla, pos: inicio(ancla) }, desde, 500, actual);
    expect(r.ventana).toEqual(ventana);
    expect(r.primera).toBe(primera);
    expect(r.pos).toBe(inicio(primera));
  });
});
