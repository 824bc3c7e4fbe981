import { renderHook } from '@testing-library/react';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import { shellFalso } from '../pruebas/shellFalso';
import { creditosFijar, cuentaEstado, perfilEstadoAplicar, pedidosFijar, tarifasFijar } from './almacenCuenta';
import { usarSondeosCuenta } from './sondeosCuenta';

const tarifas: Tarifas = { costoCredito: 2, valorMoneda: 10, monedasActivas: true, denominacionMoneda: 5, moneda: 'MXN', editable: false };
const ajustes = (cambios: Partial<Ajustes>): Ajustes => ({ ...ajustesPredeterminados(), fuente: 'local', ...cambios });

beforeEach(() => shellFalso.reiniciar());

describe('otra cuenta', () => {
  it.each<[string, Partial<Ajustes>]>([
    ['otro token', { token: 'otro' }],
    ['otro servidor', { servidor: 'https://otro.example' }],
  ])('%s olvida lo que dijo el servidor de la anterior; el saldo y las tarifas en uso quedan', (_, cambio) => {
    const inicial = ajustes({ token: 'tok' });
    const { rerender } = renderHook(({ a }: { a: Ajustes | null }) => usarSondeosCuenta(a), {
      initialProps: { a: null as Ajustes | null },
    });
    rerender({ a: inicial });
    creditosFijar(30);
    tarifasFijar(tarifas);
    perfilEstadoAplicar({ mensaje: 'Hoy 2x1' });
    pedidosFijar('https://bar.mx/pedir');
    // The first record read and a save of the same account forget nothing.
    rerender({ a: { ...inicial, volumen: 0.5 } });
    expect(cuentaEstado()).toMatchObject({ tarifasServidor: tarifas, mensaje: 'Hoy 2x1', pedidosUrl: 'https://bar.mx/pedir' });
    rerender({ a: { ...inicial, ...cambio } });
    expect(cuentaEstado()).toMatchObject({
      creditos: 30, tarifasEnUso: tarifas, tarifasServidor: null, perfil: null, mensaje: null, pedidosUrl: null,
    });
  });
});
