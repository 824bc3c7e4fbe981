import { useEffect, useState } from 'react';
import { act, render, screen } from '@testing-library/react';
import { usarTrasCuadro } from './usarTrasCuadro';

interface Valor {
  n: number;
  texto: string;
}

// Shows the value the hook answers; only `n` tells values apart.
function Eco({ v }: { v: Valor }) {
  const w = usarTrasCuadro(v, (a, b) => a.n === b.n);
  return <p>{`${w.n} ${w.texto}`}</p>;
}
// The same, with the value in state: changed from outside React, batched with the hook's own.
let fijar: (v: Valor) => void = () => {};
function Padre() {
  const [v, setV] = useState<Valor>({ n: 1, texto: 'a' });
  useEffect(() => {
    fijar = setV;
  }, []);
  return <Eco v={v} />;
}
const visto = () => screen.getByRole('paragraph').textContent;
const cuadro = () => act(() => vi.advanceTimersByTimeAsync(120));

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('un valor que llega un cuadro después', () => {
  it('espera un cuadro, y lo que no cambia la comparación pasa al momento', async () => {
    const { rerender } = render(<Eco v={{ n: 1, texto: 'a' }} />);
    rerender(<Eco v={{ n: 1, texto: 'b' }} />);
    expect(visto()).toBe('1 b');
    rerender(<Eco v={{ n: 2, texto: 'c' }} />);
    expect(visto()).toBe('1 b');
    await cuadro();
    expect(visto()).toBe('2 c');
  });

  it('alcanza el último valor aunque llegue otro mientras se muestra el anterior', async () => {
    const cuadros: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((f) => cuadros.push(f));
    render(<Padre />);
    act(() => fijar({ n: 2, texto: 'b' }));
    // The frame is drawn; the late value is shown in the same turn as a newer one arrives
    // (keys held down).
    await act(async () => cuadros.splice(0).forEach((f) => f(0)));
    act(() => {
      vi.advanceTimersByTime(1);
      fijar({ n: 3, texto: 'c' });
    });
    await act(async () => cuadros.splice(0).forEach((f) => f(0)));
    await cuadro();
    expect(visto()).toBe('3 c');
  });
});
