// Where a notice laid over a screen of controls goes so that it covers none of them: a guest's
// coin is confirmed on the operator's screens, and the operator must still reach everything.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const MARGEN = 12;
// Rows and columns tried after the preferred spots, this far apart.
const PASO = 24;

const area = (a: Rect, b: Rect) =>
  Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
  Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));

// The top-left corner of a `w` x `h` box inside an `ancho` x `alto` window that overlaps none of
// `ocupados`: the bottom centre first (where such notices usually stand), then the top centre,
// the corners, then every spot of a grid over the window, lowest and most central first. When no spot is free, the one that
// covers the least. Always whole inside the window as far as it fits.
export function lugarLibre(
  w: number,
  h: number,
  ancho: number,
  alto: number,
  ocupados: readonly Rect[],
  margen = MARGEN,
): { left: number; top: number } {
  const maxLeft = Math.max(margen, ancho - margen - w);
  const maxTop = Math.max(margen, alto - margen - h);
  const centro = Math.round(Math.max(margen, (ancho - w) / 2));
  const preferidos: [number, number][] = [
    [centro, maxTop],
    [centro, margen],
    [maxLeft, maxTop],
    [maxLeft, margen],
    [margen, maxTop],
    [margen, margen],
  ];
  // Rows from the bottom up; in each, the columns nearest the centre first.
  const columnas = [centro];
  for (let left = margen; left <= maxLeft; left += PASO) columnas.push(left);
  columnas.sort((a, b) => Math.abs(a - centro) - Math.abs(b - centro));
  const rejilla: [number, number][] = [];
  for (let top = maxTop; top >= margen; top -= PASO) {
    for (const left of columnas) rejilla.push([left, top]);
  }
  let mejor = { left: preferidos[0][0], top: preferidos[0][1], tapa: Infinity };
  for (const [left, top] of [...preferidos, ...rejilla]) {
    const caja = { left, top, right: left + w, bottom: top + h };
    let tapa = 0;
    for (const o of ocupados) tapa += area(caja, o);
    if (tapa === 0) return { left, top };
    if (tapa < mejor.tapa) mejor = { left, top, tapa };
  }
  return { left: mejor.left, top: mejor.top };
}
