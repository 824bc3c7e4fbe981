import { gananciaFundido } from './fundido';

describe('gananciaFundido', () => {
  it.each([
    // t, d, n, gain
    [0, 10, 4, 1], // 10 s ≤ 3 × 4: no fade
    [9.9, 12, 4, 1],
    [0, 200, 4, 0],
    [1, 200, 4, 0.5],
    [2, 200, 4, 1],
    [100, 200, 4, 1],
    [196, 200, 4, 1],
    [198, 200, 4, 0.5],
    [200, 200, 4, 0],
    [201, 200, 4, 0],
    [0.5, 200, 1, 0.5], // the ramp up is never longer than the fade
    [0.25, 12.1, 4, 0.125],
    [0, 200, 0, 1],
    [0, 200, -3, 1],
    [0, Infinity, 4, 1],
    [0, NaN, 4, 1],
  ])('t=%s d=%s n=%s → %s', (t, d, n, esperado) => {
    expect(gananciaFundido(t, d, n)).toBeCloseTo(esperado, 10);
  });
});
