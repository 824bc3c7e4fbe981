import { act, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { cuentaReiniciar, pedidosFijar } from '../cuenta/almacenCuenta';
import type { EstadoPantallas } from '../tipos/sistema';
import {
  CLAVE_SEGUNDA_AUTO,
  SONDEO_RECEPTORES_MS,
  TarjetaPantallaInalambrica,
  direccionPantallaClientes,
} from './TarjetaPantallaInalambrica';

const pantallas = (parcial: Partial<EstadoPantallas> = {}): EstadoPantallas => ({
  abierta: false,
  externas: [],
  instalacionDesatendida: false,
  sdk: 34,
  segundaPantalla: true,
  ...parcial,
});
const TV = { id: 'tv-1', nombre: 'TV de la barra', ancho: 1920, alto: 1080 };

// An Android device's bridge: a receiver connects after `conectaEn` refreshes; opening the
// customer screen keeps it open.
function android(conectaEn = 0) {
  let estados = 0;
  let abierta = false;
  shellFalso.responder('pantallas_inalambricas', (a: Record<string, unknown>) => {
    switch (a.accion) {
      case 'pantallas_estado':
        estados += 1;
        return pantallas({ externas: estados > conectaEn ? [TV] : [] });
      case 'segunda_pantalla_abrir':
        abierta = true;
        return pantallas({ abierta });
      case 'segunda_pantalla_cerrar':
        abierta = false;
        return pantallas({ abierta });
      default:
        return pantallas({ abierta });
    }
  });
}

const acciones = () => shellFalso.llamadasDe('pantallas_inalambricas').map((l) => l.args);
const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  shellFalso.reiniciar();
  cuentaReiniciar();
  window.localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('pantalla para los clientes', () => {
  it.each([
    ['https://ondal.example/pedir/abc123', 'https://ondal.example/tv/abc123'],
    ['https://ondal.example/bar/pedir/a1b2c3d4e5f6', 'https://ondal.example/bar/tv/a1b2c3d4e5f6'],
    ['https://ondal.example/pedir/abc12', null],
    ['https://ondal.example/pedir/abc1234567890', null],
    ['https://ondal.example/pedir/ABC123', null],
    ['https://ondal.example/pedir/abc-123', null],
    ['https://ondal.example/pedir/abc123/', null],
    ['https://ondal.example/tv/abc123', null],
    [null, null],
  ])('%s → %s', (pedidos, tv) => expect(direccionPantallaClientes(pedidos)).toBe(tv));

  it('con el interruptor encendido se abre sola cuando se conecta una TV, y sólo entonces', async () => {
    window.localStorage.setItem(CLAVE_SEGUNDA_AUTO, '1');
    pedidosFijar('https://ondal.example/pedir/bar2026');
    android(1);
    render(<TarjetaPantallaInalambrica />);
    await pasar(0);
    expect(screen.getByRole('switch', { name: 'Mostrarla sola al conectar una TV' })).toBeChecked();
    expect(screen.getByText('https://ondal.example/tv/bar2026')).toBeInTheDocument();
    expect(acciones().filter((a) => a.accion === 'segunda_pantalla_abrir')).toHaveLength(0);

    await pasar(SONDEO_RECEPTORES_MS);
    expect(screen.getByText('TV de la barra')).toBeInTheDocument();
    expect(acciones().filter((a) => a.accion === 'segunda_pantalla_abrir')).toEqual([
      { accion: 'segunda_pantalla_abrir', url: 'https://ondal.example/tv/bar2026' },
    ]);
    expect(screen.getByText('Pantalla abierta')).toBeInTheDocument();

    // Open already: the next refreshes do not open it again.
    await pasar(2 * SONDEO_RECEPTORES_MS);
    expect(acciones().filter((a) => a.accion === 'segunda_pantalla_abrir')).toHaveLength(1);
  });

  it('apagado (o sin valor guardado) no abre nada; encenderlo lo guarda', async () => {
    pedidosFijar('https://ondal.example/pedir/bar2026');
    android();
    render(<TarjetaPantallaInalambrica />);
    await pasar(2 * SONDEO_RECEPTORES_MS);
    expect(acciones().some((a) => a.accion === 'segunda_pantalla_abrir')).toBe(false);
    const interruptor = screen.getByRole('switch', { name: 'Mostrarla sola al conectar una TV' });
    expect(interruptor).not.toBeChecked();
    act(() => interruptor.click());
    expect(window.localStorage.getItem(CLAVE_SEGUNDA_AUTO)).toBe('1');
    await pasar(0);
    expect(acciones().filter((a) => a.accion === 'segunda_pantalla_abrir')).toHaveLength(1);
  });

  it('sin dirección de pedidos no abre nada, ni a mano', async () => {
    window.localStorage.setItem(CLAVE_SEGUNDA_AUTO, '1');
    android();
    render(<TarjetaPantallaInalambrica />);
    await pasar(SONDEO_RECEPTORES_MS);
    expect(screen.getByRole('button', { name: /Abrir en la TV/ })).toBeDisabled();
    expect(acciones().some((a) => a.accion === 'segunda_pantalla_abrir')).toBe(false);
  });
});
