import { act, renderHook } from '@testing-library/react';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import { shellFalso } from '../pruebas/shellFalso';
import { creditosFijar, cuentaEstado, perfilEstadoAplicar, pedidosFijar, tarifasFijar, turnoSaldo } from './almacenCuenta';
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
    perfilEstadoAplicar({ mensaje: 'Hoy 2x1' }, turnoSaldo('lectura'));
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

describe('sondeo de tarifas', () => {
  const montar = (a: Ajustes | null) =>
    renderHook(({ a }: { a: Ajustes | null }) => usarSondeosCuenta(a), { initialProps: { a } });
  const avanzar = (ms: number) => act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  const llamadas = () => shellFalso.llamadasDe('ondal_tarifas').length;

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    vi.useRealTimers();
  });

  it('la primera lectura llega al minuto y luego cada minuto; se salta con la ventana oculta', async () => {
    shellFalso.responder('ondal_tarifas', tarifas);
    montar(ajustes({ token: 'tok', fuente: 'servidor' }));
    await avanzar(59_999);
    expect(llamadas()).toBe(0);
    await avanzar(1);
    expect(llamadas()).toBe(1);
    expect(cuentaEstado().tarifasServidor).toEqual(tarifas);
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    await avanzar(60_000);
    expect(llamadas()).toBe(1);
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    await avanzar(60_000);
    expect(llamadas()).toBe(2);
  });

  it.each<[string, Partial<Ajustes>]>([
    ['otro token', { token: 'otro' }],
    ['otro servidor', { servidor: 'https://otro.example' }],
  ])('%s empieza de nuevo la cuenta del minuto', async (_, cambio) => {
    shellFalso.responder('ondal_tarifas', tarifas);
    const inicial = ajustes({ token: 'tok', fuente: 'servidor' });
    const { rerender } = montar(inicial);
    await avanzar(40_000);
    rerender({ a: { ...inicial, ...cambio } });
    await avanzar(20_000);
    expect(llamadas()).toBe(0);
    await avanzar(40_000);
    expect(llamadas()).toBe(1);
  });

  it.each<[string, Partial<Ajustes>]>([
    ['fuente local', { token: 'tok', fuente: 'local' }],
    ['sin token', { token: '', fuente: 'servidor' }],
  ])('con %s nunca lee', async (_, a) => {
    montar(ajustes(a));
    await avanzar(300_000);
    expect(llamadas()).toBe(0);
  });

  it('una respuesta que llega después de parar el sondeo no cuenta', async () => {
    const retenidas = shellFalso.retener('ondal_tarifas');
    const inicial = ajustes({ token: 'tok', fuente: 'servidor' });
    const { rerender } = montar(inicial);
    await avanzar(60_000);
    expect(retenidas).toHaveLength(1);
    rerender({ a: { ...inicial, fuente: 'local' } });
    vi.useRealTimers();
    await act(() => retenidas[0].resolver(tarifas));
    expect(cuentaEstado().tarifasServidor).toBeNull();
    expect(cuentaEstado().tarifasEnUso).toBeNull();
  });
});
