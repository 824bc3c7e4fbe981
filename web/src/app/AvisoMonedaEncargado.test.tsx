import { act, render } from '@testing-library/react';
import { EVENTO_AVISO_MONEDA, eventoEmitir } from '../comun/eventos';
import { AvisoMonedaEncargado } from './AvisoMonedaEncargado';

const aviso = () => document.querySelector('.aviso-moneda-encargado');

afterEach(() => vi.useRealTimers());

it('a coin notice that comes as the one before it runs out stays for its own 5 s', async () => {
  vi.useFakeTimers();
  render(<AvisoMonedaEncargado activo />);
  await act(async () => {
    eventoEmitir(EVENTO_AVISO_MONEDA, 'Monedero 1: +4 créditos · Saldo 104');
  });
  await act(async () => vi.advanceTimersByTime(4900));
  // The next coin and the end of the notice before drawn in one render, as on a loaded page.
  await act(async () => {
    eventoEmitir(EVENTO_AVISO_MONEDA, 'Monedero 2: +4 créditos · Saldo 108');
    vi.advanceTimersByTime(100);
  });
  expect(aviso()).toHaveTextContent('Monedero 2: +4 créditos · Saldo 108');
  await act(async () => vi.advanceTimersByTime(4800));
  expect(aviso()).toHaveTextContent('Monedero 2: +4 créditos · Saldo 108');
  await act(async () => vi.advanceTimersByTime(200));
  expect(aviso()).toBeNull();
});
