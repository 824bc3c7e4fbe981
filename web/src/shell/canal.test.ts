import { Channel, canalesAbiertos, entregarCanal, terminarCanal } from './canal';

describe('Channel', () => {
  it('entrega en orden de índice aunque lleguen desordenados', () => {
    const recibidos: number[] = [];
    const canal = new Channel<number>((m) => recibidos.push(m));
    for (const i of [2, 0, 3, 1, 5, 4]) entregarCanal(canal.id, i, i * 10);
    expect(recibidos).toEqual([0, 10, 20, 30, 40, 50]);
  });

  it('retiene lo que sigue a un hueco e ignora repetidos', () => {
    const recibidos: string[] = [];
    const canal = new Channel<string>((m) => recibidos.push(m));
    entregarCanal(canal.id, 1, 'b');
    expect(recibidos).toEqual([]);
    entregarCanal(canal.id, 0, 'a');
    entregarCanal(canal.id, 0, 'a otra vez');
    expect(recibidos).toEqual(['a', 'b']);
  });

  it('se serializa como lo espera el programa y no mezcla canales', () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    const ca = new Channel((m) => a.push(m));
    const cb = new Channel((m) => b.push(m));
    expect(JSON.stringify({ onProgress: ca })).toBe(`{"onProgress":"__CHANNEL__:${ca.id}"}`);
    entregarCanal(cb.id, 0, 'x');
    entregarCanal(ca.id, 0, 'y');
    entregarCanal(9999, 0, 'nadie');
    expect(a).toEqual(['y']);
    expect(b).toEqual(['x']);
  });

  it('tras el fin entrega lo pendiente y suelta el manejador', () => {
    const recibidos: number[] = [];
    const canal = new Channel<number>((m) => recibidos.push(m));
    const abiertos = canalesAbiertos();
    entregarCanal(canal.id, 1, 1);
    terminarCanal(canal.id, 2);
    expect(canalesAbiertos()).toBe(abiertos);
    entregarCanal(canal.id, 0, 0);
    expect(recibidos).toEqual([0, 1]);
    expect(canalesAbiertos()).toBe(abiertos - 1);
  });

  it('un manejador que falla no detiene a los siguientes', () => {
    vi.useFakeTimers();
    const recibidos: number[] = [];
    const canal = new Channel<number>((m) => {
      recibidos.push(m);
      if (m === 0) throw new Error('falla');
    });
    entregarCanal(canal.id, 1, 1);
    entregarCanal(canal.id, 0, 0);
    expect(recibidos).toEqual([0, 1]);
    expect(() => vi.runAllTimers()).toThrow('falla');
    vi.useRealTimers();
  });
});
