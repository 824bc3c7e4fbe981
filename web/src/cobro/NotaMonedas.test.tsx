import { act, render, screen, waitFor } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { NotaMonedas } from './NotaMonedas';
import type { EstadoMonedas } from '../tipos/cobro';

beforeEach(() => shellFalso.reiniciar());

const estado = (e: Partial<EstadoMonedas>): EstadoMonedas => ({
  otrasCuentas: [],
  porContar: 0,
  pendientes: 0,
  sinGuardar: null,
  sinConfirmar: 0,
  motivo: null,
  ...e,
});

const lineas = async () => [...(await screen.findByRole('note')).querySelectorAll('p')].map((p) => p.textContent);

// The operator reads, of the kept coins that did not count yet, what will happen to them: for
// each account other than the one linked, how many wait for it; how many wait for the server to
// confirm them, how many it keeps leaving unconfirmed and why; and, for as long as the list
// cannot be written, why and how many a close would lose.
describe('la nota de las monedas guardadas', () => {
  it('dice cuántas esperan y a qué cuenta, una línea por cuenta', async () => {
    shellFalso.responder(
      'monedas_estado',
      estado({
        otrasCuentas: [
          { servidor: 'http://127.0.0.1:8765', usuario: 'bar', cuantas: 2 },
          { servidor: 'https://ondal.example', usuario: '', cuantas: 1 },
        ],
      }),
    );
    render(<NotaMonedas className="nota" />);
    expect(await lineas()).toEqual([
      '2 monedas guardadas con la cuenta bar de http://127.0.0.1:8765 esperan: se contarán cuando esa cuenta vuelva a conectarse.',
      '1 moneda guardada con la cuenta de https://ondal.example espera: se contará cuando esa cuenta vuelva a conectarse.',
    ]);
  });

  it.each<[string, Partial<EstadoMonedas>, string]>([
    ['una por contar', { porContar: 1, pendientes: 1 },
      '1 moneda por contar: la rockola la manda sola al servidor y se contará una vez cuando el servidor la confirme.'],
    ['varias por contar', { porContar: 4, pendientes: 4 },
      '4 monedas por contar: la rockola las manda solas al servidor, una tras otra, y cada una se contará una vez cuando el servidor la confirme.'],
    ['la lista que no se puede guardar, con las que esperan', { sinGuardar: 'el disco es de sólo lectura', pendientes: 3 },
      'No se puede guardar la lista de monedas por contar (el disco es de sólo lectura): si RukCantarel se cierra antes de contarlas, se perderán. Ahora hay 3 monedas sin guardar.'],
    ['la lista que no se puede guardar, sin ninguna esperando', { sinGuardar: 'no hay permiso para escribir en esa carpeta' },
      'No se puede guardar la lista de monedas por contar (no hay permiso para escribir en esa carpeta): si RukCantarel se cierra antes de contarlas, se perderán.'],
  ])('dice %s', async (_, e, texto) => {
    shellFalso.responder('monedas_estado', estado(e));
    render(<NotaMonedas className="nota" />);
    expect(await lineas()).toEqual([texto]);
  });

  // A coin the server keeps leaving without a verdict is said apart from those that will count,
  // with why the last send got none: a server that sends the jukebox elsewhere names the address
  // to put in the settings.
  it('dice las que el servidor no confirma y por qué', async () => {
    shellFalso.responder('monedas_estado', estado({
      porContar: 3,
      sinConfirmar: 1,
      motivo: 'El servidor manda la rockola a otra dirección (https://127.0.0.1:8765): si el servidor se mudó ahí, corrige su dirección en Ajustes.',
    }));
    render(<NotaMonedas className="nota" />);
    expect(await lineas()).toEqual([
      '3 monedas por contar: la rockola las manda solas al servidor, una tras otra, y cada una se contará una vez cuando el servidor la confirme.',
      '1 moneda sigue sin confirmarse tras varios envíos: la rockola la vuelve a mandar sola, detrás de las demás; si no cuenta, avisa a quien atiende el servidor.',
      'Último envío sin confirmar. El servidor manda la rockola a otra dirección (https://127.0.0.1:8765): si el servidor se mudó ahí, corrige su dirección en Ajustes.',
    ]);
  });

  it('un motivo sin punto final lo lleva', async () => {
    shellFalso.responder('monedas_estado', estado({ porContar: 2, sinConfirmar: 2, motivo: 'Fallo interno' }));
    render(<NotaMonedas className="nota" />);
    expect((await lineas()).slice(1)).toEqual([
      '2 monedas siguen sin confirmarse tras varios envíos: la rockola las vuelve a mandar solas, detrás de las demás; si no cuentan, avisa a quien atiende el servidor.',
      'Último envío sin confirmar. Fallo interno.',
    ]);
  });

  // Asked again while it shows: it says so while it lasts, and goes once a write worked.
  it('la lista que no se puede guardar se dice mientras dura', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let sinGuardar: string | null = 'el disco es de sólo lectura';
      shellFalso.responder('monedas_estado', () => estado({ sinGuardar, pendientes: 1 }));
      const { container } = render(<NotaMonedas className="nota" />);
      expect((await lineas())[0]).toMatch(/^No se puede guardar la lista de monedas/);
      await act(() => vi.advanceTimersByTimeAsync(10_000));
      expect((await lineas())[0]).toMatch(/^No se puede guardar la lista de monedas/);
      sinGuardar = null;
      await act(() => vi.advanceTimersByTimeAsync(2_500));
      await waitFor(() => expect(container).toBeEmptyDOMElement());
    } finally {
      vi.useRealTimers();
    }
  });

  it('sin nada que decir no dice nada', async () => {
    shellFalso.responder('monedas_estado', estado({ pendientes: 2 }));
    const { container } = render(<NotaMonedas className="nota" />);
    await waitFor(() => expect(shellFalso.llamadasDe('monedas_estado').length).toBeGreaterThan(0));
    expect(container).toBeEmptyDOMElement();
  });
});
