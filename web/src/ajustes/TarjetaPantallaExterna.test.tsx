import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import type { Monitor } from '../shell';
import { TarjetaPantallaExterna } from './TarjetaPantallaExterna';

const monitor = (name: string, x: number): Monitor => ({
  name,
  position: { x, y: 0 },
  size: { width: 1280, height: 800 },
  scaleFactor: 1,
});
const PRINCIPAL = monitor('DUMMY0', 0);
const TV = monitor('DUMMY1', 1280);
const PROYECTOR = monitor('DUMMY2', 2560);

let ventanas: string[];
function programa(monitores: Monitor[]) {
  shellFalso.responder('plugin:window|available_monitors', () => monitores);
  shellFalso.responder('plugin:window|current_monitor', PRINCIPAL);
  shellFalso.responder('plugin:window|get_all_windows', () => ventanas);
  shellFalso.responder('plugin:webview|create_webview_window', () => {
    ventanas = [...ventanas, 'pantalla'];
  });
  shellFalso.responder('plugin:window|close', () => {
    ventanas = ventanas.filter((v) => v !== 'pantalla');
  });
  for (const op of ['set_fullscreen', 'set_position', 'set_size', 'show', 'set_focus']) shellFalso.responder(`plugin:window|${op}`, null);
}

const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const campo = () => screen.getByLabelText<HTMLSelectElement>('Pantalla de salida');
const boton = (nombre: RegExp) => screen.getByRole<HTMLButtonElement>('button', { name: nombre });
const estado = () => document.querySelector('#pe-estado')!.textContent;

async function montar(pantallaExterna = '', onGuardar = vi.fn(async () => {})) {
  const r = render(<TarjetaPantallaExterna ajustes={{ pantallaExterna }} onGuardar={onGuardar} />);
  await pasar(0);
  return { ...r, onGuardar };
}

beforeEach(() => {
  vi.useFakeTimers();
  shellFalso.reiniciar();
  ventanas = ['main'];
});
afterEach(() => vi.useRealTimers());

describe('TarjetaPantallaExterna', () => {
  it('con un solo monitor: listado y deshabilitado, nada elegido, 0 salidas', async () => {
    programa([PRINCIPAL]);
    await montar();
    const opciones = Array.from(campo().options).map((o) => [o.textContent, o.disabled]);
    expect(opciones).toEqual([
      ['Selecciona una pantalla', false],
      ['DUMMY0 · 1280 × 800 (pantalla de la cantarel)', true],
    ]);
    expect(campo().value).toBe('');
    expect(boton(/Abrir video/)).toBeDisabled();
    expect(boton(/Cerrar video/)).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByText('0 salida(s) disponible(s)')).toBeInTheDocument();
    expect(estado()).toBe('Ventana cerrada');
  });

  it.each([
    ['un monitor que ya no está', 'HDMI-9:0,0', 'DUMMY1:1280,0'],
    ['el de la cantarel', 'DUMMY0:0,0', 'DUMMY1:1280,0'],
    ['uno conectado', 'DUMMY2:2560,0', 'DUMMY2:2560,0'],
  ])('guardado %s: se elige %s', async (_n, guardada, elegida) => {
    programa([PRINCIPAL, TV, PROYECTOR]);
    await montar(guardada);
    expect(campo().value).toBe(elegida);
    expect(screen.getByText('2 salida(s) disponible(s)')).toBeInTheDocument();
  });

  it('abrir crea la ventana, guarda la elección y avisa; aplicar otra la mueve; cerrar la cierra', async () => {
    programa([PRINCIPAL, TV, PROYECTOR]);
    const { onGuardar } = await montar();
    fireEvent.click(boton(/Abrir video/));
    await pasar(0);
    expect(shellFalso.llamadasDe('plugin:webview|create_webview_window')).toHaveLength(1);
    expect(onGuardar).toHaveBeenCalledWith({ pantallaExterna: 'DUMMY1:1280,0' });
    expect(screen.getByRole('status')).toHaveTextContent(
      'Ventana de video abierta. Vuelve al catálogo para elegir canciones; el audio sale de este equipo.',
    );
    expect(estado()).toBe('Ventana abierta');

    fireEvent.change(campo(), { target: { value: 'DUMMY2:2560,0' } });
    fireEvent.click(boton(/Aplicar pantalla/));
    await pasar(0);
    expect(shellFalso.llamadasDe('plugin:webview|create_webview_window')).toHaveLength(1);
    expect(shellFalso.llamadasDe('plugin:window|set_position').at(-1)!.args).toEqual({ label: 'pantalla', value: { x: 2560, y: 0 } });
    expect(onGuardar).toHaveBeenLastCalledWith({ pantallaExterna: 'DUMMY2:2560,0' });

    fireEvent.click(boton(/Cerrar video/));
    await pasar(0);
    expect(ventanas).toEqual(['main']);
    expect(screen.getByRole('status')).toHaveTextContent('La ventana de video está cerrada.');
    expect(estado()).toBe('Ventana cerrada');
  });

  it('mientras abre todo queda deshabilitado y el botón dice "Abriendo…"', async () => {
    programa([PRINCIPAL, TV]);
    const pendientes = shellFalso.retener('plugin:webview|create_webview_window');
    await montar();
    fireEvent.click(boton(/Abrir video/));
    await pasar(0);
    expect(boton(/Abriendo…/)).toHaveAttribute('aria-disabled', 'true');
    expect(campo()).toHaveAttribute('aria-disabled', 'true');
    expect(boton(/Actualizar pantallas/)).toHaveAttribute('aria-disabled', 'true');
    void pendientes[0].resolver(null);
    await pasar(0);
    expect(boton(/Aplicar pantalla/)).not.toHaveAttribute('aria-disabled');
  });

  it('la ventana cerrada en otro lado (Escape) se ve cerrada en el siguiente sondeo', async () => {
    programa([PRINCIPAL, TV]);
    ventanas = ['main', 'pantalla'];
    await montar();
    expect(estado()).toBe('Ventana abierta');
    ventanas = ['main'];
    await pasar(1999);
    expect(estado()).toBe('Ventana abierta');
    await pasar(1);
    expect(estado()).toBe('Ventana cerrada');
  });

  it('un monitor desconectado entre la lista y abrir da el aviso de error', async () => {
    programa([PRINCIPAL, TV]);
    const { onGuardar } = await montar();
    programa([PRINCIPAL]);
    fireEvent.click(boton(/Abrir video/));
    await pasar(0);
    expect(screen.getByRole('alert')).toHaveTextContent('La pantalla seleccionada se desconectó. Actualiza la lista.');
    expect(onGuardar).not.toHaveBeenCalled();
    expect(estado()).toBe('Ventana cerrada');
    fireEvent.click(boton(/Actualizar pantallas/));
    await pasar(0);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(campo().value).toBe('');
  });

  it('si el guardado falla la ventana queda abierta y el aviso dice por qué', async () => {
    programa([PRINCIPAL, TV]);
    await montar('', vi.fn(async () => Promise.reject('disco lleno')));
    fireEvent.click(boton(/Abrir video/));
    await pasar(0);
    expect(screen.getByRole('alert')).toHaveTextContent('disco lleno');
    expect(estado()).toBe('Ventana abierta');
  });

  it('sin la lista de monitores avisa el error; desmontada, las respuestas tardías no cambian nada', async () => {
    shellFalso.fallar('plugin:window|available_monitors', 'sin monitores');
    shellFalso.responder('plugin:window|current_monitor', null);
    shellFalso.responder('plugin:window|get_all_windows', ['main']);
    const primera = await montar();
    expect(screen.getByRole('alert')).toHaveTextContent('sin monitores');
    primera.unmount();

    programa([PRINCIPAL, TV]);
    const pendientes = shellFalso.retener('plugin:window|get_all_windows');
    const { unmount } = render(<TarjetaPantallaExterna ajustes={{ pantallaExterna: '' }} onGuardar={vi.fn()} />);
    await pasar(0);
    const llamadas = shellFalso.llamadas.length;
    unmount();
    void pendientes[0].resolver(['main', 'pantalla']);
    await pasar(4000);
    expect(shellFalso.llamadas.length).toBe(llamadas);
  });
});
