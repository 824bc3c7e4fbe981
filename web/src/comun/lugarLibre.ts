// Where a notice laid over a screen goes so that it covers nothing it must not: a guest's coin is
// confirmed on the operator's screens, where the operator must still reach every control, and
// the jukebox's passing notice stands clear of an open dialog, where a guest pressing the accept
// key must see what they press. One routine (lugarLibre) places both; each notice says where it
// would rather stand.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Medida {
  w: number;
  h: number;
}

// A place to try: a zone of the window; the notice, measured for the zone's width (a notice that
// wraps is taller in a narrower zone), stands in its middle, or against its top or bottom edge.
export interface Puesto {
  zona: Rect;
  borde?: 'arriba' | 'abajo';
}

export interface Lugar {
  left: number;
  top: number;
  // The zone it was measured in: its width bounds the notice's.
  zona: Rect;
}

export interface PedidoLugar {
  // Tried in order: the first one that holds the notice whole and covers nothing wins.
  puestos: readonly Puesto[];
  // When none does, the one of these that covers the least, the first among equals (the
  // puestos themselves when not given).
  reserva?: readonly Puesto[];
  medir: (zona: Rect) => Medida;
  // What the notice must not cover.
  ocupados: readonly Rect[];
  // What it covers only when every place of the reserve covers it too (the focused control).
  evitar?: Rect | null;
}

const MARGEN = 12;
// Rows and columns tried after the preferred spots over a screen of controls, this far apart.
const PASO = 24;

const area = (a: Rect, b: Rect) =>
  Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
  Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));

function situar({ zona, borde }: Puesto, { w, h }: Medida): Rect {
  const left = Math.round(zona.left + Math.max(0, (zona.right - zona.left - w) / 2));
  const top = Math.round(
    borde === 'arriba'
      ? zona.top
      : borde === 'abajo'
        ? Math.max(zona.top, zona.bottom - h)
        : zona.top + Math.max(0, (zona.bottom - zona.top - h) / 2),
  );
  return { left, top, right: left + w, bottom: top + h };
}

export function lugarLibre({ puestos, reserva = puestos, medir, ocupados, evitar = null }: PedidoLugar): Lugar {
  const tapa = (caja: Rect) => ocupados.reduce((suma, o) => suma + area(caja, o), 0);
  const tapaEvitado = (caja: Rect) => !!evitar && area(caja, evitar) > 0;
  for (const puesto of puestos) {
    const medida = medir(puesto.zona);
    const { zona } = puesto;
    const cabe = medida.w <= zona.right - zona.left + 0.5 && medida.h <= zona.bottom - zona.top + 0.5;
    const caja = situar(puesto, medida);
    if (cabe && tapa(caja) === 0 && !tapaEvitado(caja)) return { left: caja.left, top: caja.top, zona };
  }
  let mejor: { lugar: Lugar; evitado: boolean; tapa: number } | null = null;
  for (const puesto of reserva) {
    const caja = situar(puesto, medir(puesto.zona));
    const evitado = tapaEvitado(caja);
    const cubre = tapa(caja);
    if (!mejor || (!evitado && mejor.evitado) || (evitado === mejor.evitado && cubre < mejor.tapa)) {
      mejor = { lugar: { left: caja.left, top: caja.top, zona: puesto.zona }, evitado, tapa: cubre };
    }
  }
  // No place to try at all: the top left corner.
  return mejor?.lugar ?? { left: MARGEN, top: MARGEN, zona: { left: 0, top: 0, right: 0, bottom: 0 } };
}

// Over a screen of controls, a `w` x `h` box inside an `ancho` x `alto` window: the bottom
// centre first (where such notices usually stand), then the top centre, the corners, then every
// spot of a grid over the window, lowest and most central first. When no spot is free, the one
// that covers the least. Always whole inside the window as far as it fits.
export function lugarSobreControles(
  w: number,
  h: number,
  ancho: number,
  alto: number,
  controles: readonly Rect[],
  margen = MARGEN,
): { left: number; top: number } {
  const maxLeft = Math.max(margen, ancho - margen - w);
  const maxTop = Math.max(margen, alto - margen - h);
  const centro = Math.round(Math.max(margen, (ancho - w) / 2));
  const esquinas: [number, number][] = [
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
  const puestos = [...esquinas, ...rejilla].map(([left, top]) => ({ zona: { left, top, right: left + w, bottom: top + h } }));
  const { left, top } = lugarLibre({ puestos, medir: () => ({ w, h }), ocupados: controles });
  return { left, top };
}

// The free bands of the window around `panel`, biggest first among the ones above and below
// (they take the notice at its full width), then the sides.
export function bandasLibres(panel: Rect, ancho: number, alto: number, margen = MARGEN): Rect[] {
  const arriba = { left: margen, top: margen, right: ancho - margen, bottom: panel.top - margen };
  const abajo = { left: margen, top: panel.bottom + margen, right: ancho - margen, bottom: alto - margen };
  const izquierda = { left: margen, top: margen, right: panel.left - margen, bottom: alto - margen };
  const derecha = { left: panel.right + margen, top: margen, right: ancho - margen, bottom: alto - margen };
  const altura = (r: Rect) => r.bottom - r.top;
  const anchura = (r: Rect) => r.right - r.left;
  const verticales = [arriba, abajo].sort((a, b) => altura(b) - altura(a));
  const laterales = [izquierda, derecha].sort((a, b) => anchura(b) - anchura(a));
  return [...verticales, ...laterales].filter((r) => altura(r) > 0 && anchura(r) > 0);
}

// Beside an open dialog: in the middle of the first band around `panel` where it fits whole.
// When none holds it (a dialog nearly as big as the window, as the search is), over the
// dialog's edge at the top or the bottom of the window, on the side with more room, or on the
// other when that one would cover the focused control: always whole and inside the window.
export function lugarJuntoAlDialogo(
  panel: Rect,
  ancho: number,
  alto: number,
  medir: (zona: Rect) => Medida,
  foco: Rect | null,
  margen = MARGEN,
): Lugar {
  const ventana = { left: margen, top: margen, right: ancho - margen, bottom: alto - margen };
  const arriba: Puesto = { zona: ventana, borde: 'arriba' };
  const abajo: Puesto = { zona: ventana, borde: 'abajo' };
  return lugarLibre({
    puestos: bandasLibres(panel, ancho, alto, margen).map((zona) => ({ zona })),
    // The side with more room covers less of the dialog.
    reserva: panel.top >= alto - panel.bottom ? [arriba, abajo] : [abajo, arriba],
    medir,
    ocupados: [panel],
    evitar: foco,
  });
}
