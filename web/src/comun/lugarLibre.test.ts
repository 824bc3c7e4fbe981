import { lugarLibre, type Rect } from './lugarLibre';

const r = (left: number, top: number, right: number, bottom: number): Rect => ({ left, top, right, bottom });
const seTapan = (a: Rect, b: Rect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('el lugar de un aviso sobre una pantalla de controles', () => {
  it.each<[string, Rect[], { left: number; top: number }]>([
    ['sin controles, abajo al centro', [], { left: 440, top: 708 }],
    ['con la barra de abajo ocupada, arriba al centro', [r(0, 700, 1280, 820)], { left: 440, top: 12 }],
    ['con arriba y abajo ocupados, en la franja libre de en medio', [r(0, 700, 1000, 820), r(0, 0, 1280, 120)], { left: 440, top: 588 }],
    ['con el centro de abajo ocupado, en la esquina libre', [r(450, 700, 850, 820), r(0, 0, 1280, 120)], { left: 868, top: 708 }],
  ])('%s', (_, controles, lugar) => {
    expect(lugarLibre(400, 100, 1280, 820, controles)).toEqual(lugar);
  });

  it('halla el hueco entre controles que cubren casi todo', () => {
    // A settings screen: a menu on the left, cards in rows with a gap between them.
    const controles = [r(0, 0, 300, 820), r(320, 0, 1280, 400), r(320, 520, 1280, 820)];
    const { left, top } = lugarLibre(400, 100, 1280, 820, controles);
    const caja = r(left, top, left + 400, top + 100);
    expect(controles.some((c) => seTapan(caja, c))).toBe(false);
    expect(caja.right).toBeLessThanOrEqual(1280);
    expect(caja.bottom).toBeLessThanOrEqual(820);
  });

  it('sin ningún hueco tapa lo menos posible y queda dentro de la ventana', () => {
    const controles = [r(0, 0, 1280, 800), r(0, 800, 640, 820)];
    const { left, top } = lugarLibre(400, 100, 1280, 820, controles);
    expect(left + 400).toBeLessThanOrEqual(1280 - 12);
    expect(top + 100).toBeLessThanOrEqual(820 - 12);
    expect(left).toBeGreaterThanOrEqual(640);
  });
});
