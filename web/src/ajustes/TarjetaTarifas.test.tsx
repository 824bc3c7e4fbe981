import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesDe } from '../pruebas/arnesAjustes';
import type { Tarifas } from '../tipos/tarifas';
import { cuentaEstado, cuentaReiniciar } from '../cuenta/almacenCuenta';
import { TarjetaTarifas, precioEquivalente } from './TarjetaTarifas';

const esperar = () => act(() => shellFalso.esperar());
const tarifas = (t: Partial<Tarifas> = {}): Tarifas => ({
  costoCredito: 2, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: true, ...t,
});
const campo = (nombre: string) => screen.getByRole('spinbutton', { name: nombre }) as HTMLInputElement;
const denominacion = () => screen.getByLabelText('Denominación de la moneda') as HTMLInputElement;
const guardar = () => screen.getByRole('button', { name: /Guardar tarifas en Ondal|Guardando…/ });

beforeEach(() => {
  shellFalso.reiniciar();
  cuentaReiniciar();
});

describe('precio equivalente', () => {
  it.each<[Partial<Tarifas>, string]>([
    [{}, '$5.00'],
    [{ costoCredito: 3, valorMoneda: 1, denominacionMoneda: 12500 }, '$37,500.00'],
    [{ moneda: 'USD' }, 'USD 5.00'],
    [{ valorMoneda: 0 }, '—'],
    [{ valorMoneda: -4 }, '—'],
    [{ denominacionMoneda: Number.NaN }, '—'],
    [{ moneda: 'pesos' }, '5.00'],
  ])('%o da %s', (t, texto) => {
    expect(precioEquivalente(tarifas(t)).replace(/\u00a0/g, ' ')).toBe(texto);
  });
});

describe('TarjetaTarifas', () => {
  it('sin cuenta sólo lo dice y no consulta', async () => {
    render(<TarjetaTarifas ajustes={ajustesDe({ token: '' })} />);
    await esperar();
    expect(screen.getByText('Conecta una cuenta Ondal para consultar las tarifas.')).toBeTruthy();
    expect(screen.queryByRole('form')).toBeNull();
    expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(0);
  });

  it('el administrador edita y guarda; lo que responde el servidor queda en la tarjeta y en la página', async () => {
    shellFalso.responder('ondal_tarifas', tarifas());
    shellFalso.responder('ondal_guardar_tarifas', (a: Record<string, unknown>) => ({ ...(a.tarifas as Tarifas), denominacionMoneda: 12.35 }));
    render(<TarjetaTarifas ajustes={ajustesDe({ token: 'tok' })} />);
    await esperar();
    expect(campo('Precio por canción en créditos').value).toBe('2');
    expect(screen.getByText('$5.00', { exact: false })).toBeTruthy();
    fireEvent.change(campo('Precio por canción en créditos'), { target: { value: '3' } });
    fireEvent.change(campo('Créditos por moneda'), { target: { value: '5' } });
    fireEvent.change(denominacion(), { target: { value: '12.345' } });
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'USD' } });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Habilitar monedas en el servidor' }));
    fireEvent.submit(guardar().closest('form')!);
    await esperar();
    // step 0.01 refuses three decimals: nothing sent
    expect(shellFalso.llamadasDe('ondal_guardar_tarifas')).toHaveLength(0);
    fireEvent.change(denominacion(), { target: { value: '12.34' } });
    fireEvent.submit(guardar().closest('form')!);
    await esperar();
    expect(shellFalso.llamadasDe('ondal_guardar_tarifas')[0].args.tarifas).toEqual(
      tarifas({ costoCredito: 3, valorMoneda: 5, denominacionMoneda: 12.34, moneda: 'USD', monedasActivas: false }),
    );
    expect(denominacion().value).toBe('12.35');
    expect(screen.getByRole('status').textContent).toContain('Tarifas guardadas y verificadas en el servidor Ondal.');
    expect(cuentaEstado().tarifasServidor?.denominacionMoneda).toBe(12.35);
    expect(cuentaEstado().tarifasEnUso?.costoCredito).toBe(3);
  });

  it.each<[string, string]>([
    ['Precio por canción en créditos', '0'],
    ['Precio por canción en créditos', '101'],
    ['Precio por canción en créditos', '1.5'],
    ['Precio por canción en créditos', ''],
    ['Créditos por moneda', '0'],
    ['Créditos por moneda', '1001'],
    ['Denominación de la moneda', '0'],
    ['Denominación de la moneda', '100000.01'],
  ])('%s = "%s" no se envía', async (nombre, valor) => {
    shellFalso.responder('ondal_tarifas', tarifas());
    shellFalso.responder('ondal_guardar_tarifas', (a: Record<string, unknown>) => a.tarifas);
    render(<TarjetaTarifas ajustes={ajustesDe({ token: 'tok' })} />);
    await esperar();
    fireEvent.change(screen.getByLabelText(nombre), { target: { value: valor } });
    fireEvent.submit(guardar().closest('form')!);
    await esperar();
    expect(shellFalso.llamadasDe('ondal_guardar_tarifas')).toHaveLength(0);
  });

  it('sin permiso de edición todo queda de sólo lectura, con el aviso', async () => {
    shellFalso.responder('ondal_tarifas', tarifas({ editable: false }));
    render(<TarjetaTarifas ajustes={ajustesDe({ token: 'tok' })} />);
    await esperar();
    for (const e of [campo('Precio por canción en créditos'), campo('Créditos por moneda'), denominacion()]) expect(e).toBeDisabled();
    expect(screen.getByRole('checkbox')).toBeDisabled();
    expect(guardar()).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByRole('button', { name: 'Consultar de nuevo' })).toBeEnabled();
    expect(screen.getByText(/Para cambiarlas, inicia sesión como\s+administrador\./)).toBeTruthy();
    fireEvent.submit(guardar().closest('form')!);
    await esperar();
    expect(shellFalso.llamadasDe('ondal_guardar_tarifas')).toHaveLength(0);
  });

  it('un fallo se muestra como alerta; lo editado se queda; otra cuenta consulta de nuevo', async () => {
    shellFalso.fallar('ondal_tarifas', 'No se pudo conectar con el servidor: x');
    const { rerender } = render(<TarjetaTarifas ajustes={ajustesDe({ token: 'tok' })} />);
    await esperar();
    expect(screen.getByRole('alert').textContent).toContain('No se pudo conectar con el servidor: x');
    expect(screen.getByRole('button', { name: 'Volver a consultar' })).toBeEnabled();

    shellFalso.responder('ondal_tarifas', tarifas());
    rerender(<TarjetaTarifas ajustes={ajustesDe({ token: 'otro' })} />);
    await esperar();
    expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(2);
    expect(screen.queryByRole('alert')).toBeNull();

    shellFalso.fallar('ondal_guardar_tarifas', 'Solo un administrador puede cambiar las tarifas.');
    fireEvent.change(campo('Precio por canción en créditos'), { target: { value: '7' } });
    fireEvent.submit(guardar().closest('form')!);
    await esperar();
    expect(screen.getByRole('alert').textContent).toContain('Solo un administrador puede cambiar las tarifas.');
    expect(campo('Precio por canción en créditos').value).toBe('7');
  });
});
