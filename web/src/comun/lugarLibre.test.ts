import { bandasLibres, lugarJuntoAlDialogo, lugarSobreControles, type Rect } from './lugarLibre';

const r = (left: number, top: number, right: number, bottom: number): Rect => ({ left, top, right, bottom });
const seTapan = (a: Rect, b: Rect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('el lugar de un aviso sobre una pantalla de controles', () => {
  it.each<[string, Rect[], { left: number; top: number }]>([
    ['sin controles, abajo al centro', [], { left: 440, top: 708 }],
    ['con la barra de abajo ocupada, arriba al centro', [r(0, 700, 1280, 820)], { left: 440, top: 12 }],
    ['con arriba y abajo ocupados, en la franja libre de en medio', [r(0, 700, 1000, 820), r(0, 0, 1280, 120)], { left: 440, top: 588 }],
    ['con el centro de abajo ocupado, en la esquina libre', [r(450, 700, 850, 820), r(0, 0, 1280, 120)], { left: 868, top: 708 }],
  ])('%s', (_, controles, lugar) => {
    expect(lugarSobreControles(400, 100, 1280, 820, controles)).toEqual(lugar);
  });

  it('halla el hueco entre controles que cubren casi todo', () => {
    // A settings screen: a menu on the left, cards in rows with a gap between them.
    const controles = [r(0, 0, 300, 820), r(320, 0, 1280, 400), r(320, 520, 1280, 820)];
    const { left, top } = lugarSobreControles(400, 100, 1280, 820, controles);
    const caja = r(left, top, left + 400, top + 100);
    expect(controles.some((c) => seTapan(caja, c))).toBe(false);
    expect(caja.right).toBeLessThanOrEqual(1280);
    expect(caja.bottom).toBeLessThanOrEqual(820);
  });

  it('sin ningún hueco tapa lo menos posible y queda dentro de la ventana', () => {
    const controles = [r(0, 0, 1280, 800), r(0, 800, 640, 820)];
    const { left, top } = lugarSobreControles(400, 100, 1280, 820, controles);
    expect(left + 400).toBeLessThanOrEqual(1280 - 12);
    expect(top + 100).toBeLessThanOrEqual(820 - 12);
    expect(left).toBeGreaterThanOrEqual(640);
  });
});

describe('dónde cabe un aviso con un diálogo abierto', () => {
  it('arriba y abajo primero, la de más alto delante; los lados después, el más ancho delante', () => {
    // A confirmation a little below the middle of a 1280 x 820 window.
    const bandas = bandasLibres({ left: 400, top: 180, right: 880, bottom: 700 }, 1280, 820, 12);
    expect(bandas).toEqual([
      { left: 12, top: 12, right: 1268, bottom: 168 },
      { left: 12, top: 712, right: 1268, bottom: 808 },
      { left: 12, top: 12, right: 388, bottom: 808 },
      { left: 892, top: 12, right: 1268, bottom: 808 },
    ]);
  });

  it('un diálogo de alto a alto deja sólo los lados; uno de toda la ventana, nada', () => {
    expect(bandasLibres({ left: 300, top: 0, right: 1000, bottom: 820 }, 1280, 820, 12)).toEqual([
      { left: 12, top: 12, right: 288, bottom: 808 },
      { left: 1012, top: 12, right: 1268, bottom: 808 },
    ]);
    expect(bandasLibres({ left: 0, top: 0, right: 1280, bottom: 820 }, 1280, 820, 12)).toEqual([]);
  });
});

describe('el lugar del aviso, entero y dentro de la ventana', () => {
  // A notice of 600 x 65 px that wraps to more lines in a narrower band, and whose words stick
  // out of one narrower than 200 px.
  const medir = (banda: { left: number; right: number }) => {
    const ancho = banda.right - banda.left;
    if (ancho < 200) return { w: Infinity, h: 65 };
    return { w: Math.min(600, ancho), h: 65 * Math.ceil(600 / ancho) };
  };
  // A confirmation, and the search, which leaves 30 px above it and 25 px below at 1280 x 820.
  const confirmacion = { left: 400, top: 180, right: 880, bottom: 700 };
  const busqueda = { left: 90, top: 30, right: 1190, bottom: 795 };
  const campo = { left: 300, top: 40, right: 980, bottom: 100 };
  const tecla = { left: 300, top: 700, right: 400, bottom: 760 };
  it.each([
    { caso: 'al lado de una confirmación, en medio de la banda de arriba', panel: confirmacion, foco: null, lugar: { left: 340, top: 58 } },
    { caso: 'sobre el borde de la búsqueda, arriba donde hay más lugar', panel: busqueda, foco: null, lugar: { left: 340, top: 12 } },
    { caso: 'abajo cuando arriba taparía el campo con el foco', panel: busqueda, foco: campo, lugar: { left: 340, top: 743 } },
    { caso: 'arriba cuando abajo taparía la tecla con el foco', panel: { ...busqueda, top: 20, bottom: 790 }, foco: tecla, lugar: { left: 340, top: 12 } },
    { caso: 'un diálogo de toda la ventana: sobre su borde', panel: { left: 0, top: 0, right: 1280, bottom: 820 }, foco: null, lugar: { left: 340, top: 12 } },
    { caso: 'a un lado ancho de un diálogo alto, en dos renglones', panel: { left: 500, top: 20, right: 1270, bottom: 800 }, foco: null, lugar: { left: 12, top: 345 } },
  ])('$caso', ({ panel, foco, lugar }) => {
    const l = lugarJuntoAlDialogo(panel, 1280, 820, medir, foco, 12);
    expect({ left: l.left, top: l.top }).toEqual(lugar);
    expect(l.top).toBeGreaterThanOrEqual(12);
    expect(l.top + 65).toBeLessThanOrEqual(808);
  });
});
