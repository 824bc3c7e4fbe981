import { act, renderHook } from '@testing-library/react';
import { usarSondeo, type OpcionesSondeo } from './usarSondeo';

// Each run notes the time it ran at, and the runs whose start is over by the time they ask.
function montar(clave: string | null, opciones: OpcionesSondeo) {
  const corridas: number[] = [];
  const vigencias: Array<() => boolean> = [];
  const inicio = Date.now();
  const hook = renderHook(({ c }) =>
    usarSondeo(c, opciones, (vigente) => {
      corridas.push(Date.now() - inicio);
      vigencias.push(vigente);
    }),
    { initialProps: { c: clave } },
  );
  return { ...hook, corridas, vigencias };
}

const avanzar = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const oculta = (si: boolean) => Object.defineProperty(document, 'hidden', { configurable: true, get: () => si });

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] }));
afterEach(() => {
  oculta(false);
  vi.useRealTimers();
});

describe('usarSondeo', () => {
  it.each<[string, OpcionesSondeo, number[]]>([
    ['al inicio y cada 30 s', { alInicio: true, cada: 30_000 }, [0, 30_000, 60_000]],
    ['a los 4 s y cada 15 s contados desde el inicio', { primero: 4_000, cada: 15_000 }, [4_000, 15_000, 30_000, 45_000, 60_000]],
    ['una sola vez', { alInicio: true }, [0]],
  ])('%s', async (_, opciones, esperadas) => {
    const { corridas } = montar('a', opciones);
    await avanzar(60_000);
    expect(corridas).toEqual(esperadas);
  });

  it('sin clave no corre; otra clave lo reinicia y deja vencida la corrida anterior', async () => {
    const s = montar(null, { alInicio: true, cada: 10_000 });
    await avanzar(30_000);
    expect(s.corridas).toEqual([]);
    s.rerender({ c: 'a' });
    await avanzar(5_000);
    s.rerender({ c: 'b' });
    expect(s.corridas).toEqual([30_000, 35_000]);
    expect(s.vigencias.map((v) => v())).toEqual([false, true]);
    await avanzar(10_000);
    expect(s.corridas).toEqual([30_000, 35_000, 45_000]);
    s.unmount();
    expect(s.vigencias.at(-1)!()).toBe(false);
    await avanzar(60_000);
    expect(s.corridas).toHaveLength(3);
  });

  it('con la ventana oculta salta los ticks; al volver la red corre en seguida', async () => {
    const { corridas } = montar('a', { cada: 10_000, soloVisible: true, alVolverRed: true });
    oculta(true);
    await avanzar(20_000);
    expect(corridas).toEqual([]);
    oculta(false);
    await avanzar(10_000);
    act(() => {
      window.dispatchEvent(new Event('online'));
    });
    expect(corridas).toEqual([30_000, 30_000]);
  });

  it('al volver a mostrarse la ventana corre en seguida; al ocultarse, no', async () => {
    const { corridas } = montar('a', { cada: 10_000, alVolverVisible: true });
    const cambiar = (si: boolean) =>
      act(() => {
        oculta(si);
        document.dispatchEvent(new Event('visibilitychange'));
      });
    await avanzar(5_000);
    cambiar(true);
    expect(corridas).toEqual([]);
    await avanzar(5_000);
    cambiar(false);
    expect(corridas).toEqual([10_000, 10_000]);
  });
});
