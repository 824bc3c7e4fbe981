import { render, screen, waitFor } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { MonedasOtrasCuentas } from './MonedasOtrasCuentas';

beforeEach(() => shellFalso.reiniciar());

// The operator reads, for each account other than the one linked, how many kept coins wait for
// it and that they count when it is linked again; nothing when none wait.
describe('monedas que esperan a otra cuenta', () => {
  it('dice cuántas esperan y a qué cuenta, una línea por cuenta', async () => {
    shellFalso.responder('monedas_otras_cuentas', [
      { servidor: 'http://127.0.0.1:8765', usuario: 'bar', cuantas: 2 },
      { servidor: 'https://ondal.example', usuario: '', cuantas: 1 },
    ]);
    render(<MonedasOtrasCuentas className="nota" />);
    const nota = await screen.findByRole('note');
    expect([...nota.querySelectorAll('p')].map((p) => p.textContent)).toEqual([
      '2 monedas guardadas con la cuenta bar de http://127.0.0.1:8765 esperan: se contarán cuando esa cuenta vuelva a conectarse.',
      '1 moneda guardada con la cuenta de https://ondal.example espera: se contará cuando esa cuenta vuelva a conectarse.',
    ]);
  });

  it('sin monedas de otra cuenta no dice nada', async () => {
    shellFalso.responder('monedas_otras_cuentas', []);
    const { container } = render(<MonedasOtrasCuentas className="nota" />);
    await waitFor(() => expect(shellFalso.llamadasDe('monedas_otras_cuentas').length).toBeGreaterThan(0));
    expect(container).toBeEmptyDOMElement();
  });
});
