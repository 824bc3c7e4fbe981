import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AVISO_RECUPERACION_MS, AvisoRecuperacion } from './AvisoRecuperacion';

function marcar(recientes: number | null) {
  if (recientes === null) return;
  Object.defineProperty(window, '__rkRecuperada', {
    value: Object.freeze({ motivo: 'fallo', recientes, minutos: 10, espera: 5 }),
    configurable: true,
  });
}

afterEach(() => {
  delete (window as { __rkRecuperada?: unknown }).__rkRecuperada;
  vi.useRealTimers();
});

describe('aviso de página recuperada', () => {
  it('tras varias pérdidas seguidas el operador lo lee hasta cerrarlo', async () => {
    marcar(3);
    render(<AvisoRecuperacion visible />);
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent('La rockola se cerró sola y se volvió a abrir');
    expect(aviso).toHaveTextContent(
      'Pasó 3 veces en los últimos 10 minutos. La música siguió donde iba; si vuelve a pasar, reinicia el equipo.',
    );
    await userEvent.click(screen.getByRole('button', { name: 'Entendido' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['una carga normal', null, true],
    ['una sola pérdida', 1, true],
    ['fuera de la rockola', 2, false],
  ])('%s no muestra nada', (_, recientes, visible) => {
    marcar(recientes);
    render(<AvisoRecuperacion visible={visible} />);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('se quita solo pasado un rato', () => {
    vi.useFakeTimers();
    marcar(2);
    render(<AvisoRecuperacion visible />);
    expect(screen.getByRole('alert')).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(AVISO_RECUPERACION_MS);
    });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
