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
  ...e,
});

const lineas = async () => [...(await screen.findByRole('note')).querySelectorAll('p')].map((p) => p.textContent);

// The operator reads, of the kept coins that did not count yet, what will happen to them: for
// each account other than the one linked, how many wait for it; how many wait for the server's
// answer; and, for as long as the list cannot be written, why and how many a close would lose.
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
      '1 moneda espera la respuesta del servidor: se manda sola y se contará una vez cuando responda.'],
    ['varias por contar', { porContar: 4, pendientes: 4 },
      '4 monedas esperan la respuesta del servidor: se mandan solas y se contarán una vez cuando responda.'],
    ['la lista que no se puede guardar, con las que esperan', { sinGuardar: 'el disco es de sólo lectura', pendientes: 3 },
      'No se puede guardar la lista de monedas por contar (el disco es de sólo lectura): si RukCantarel se cierra antes de contarlas, se perderán. Ahora hay 3 monedas sin guardar.'],
    ['la lista que no se puede guardar, sin ninguna esperando', { sinGuardar: 'no hay permiso para escribir en esa carpeta' },
      'No se puede guardar la lista de monedas por contar (no hay permiso para escribir en esa carpeta): si RukCantarel se cierra antes de contarlas, se perderán.'],
  ])('dice %s', async (_, e, texto) => {
    shellFalso.responder('monedas_estado', estado(e));
    render(<NotaMonedas className="nota" />);
    expect(await lineas()).toEqual([texto]);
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
