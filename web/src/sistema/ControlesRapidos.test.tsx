import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { ControlesRapidos, TEXTO_FALLO_PANTALLA_COMPLETA, iconoVolumen, type PropsControlesRapidos } from './ControlesRapidos';

function montar(parcial: Partial<PropsControlesRapidos> = {}) {
  const p: PropsControlesRapidos = {
    volumen: 0.6,
    silenciado: false,
    brillo: 80,
    titulo: 'Luna de papel',
    sonando: true,
    preparando: false,
    onVolumen: vi.fn(),
    onSilenciado: vi.fn(),
    onBrillo: vi.fn(),
    onPausa: vi.fn(),
    ...parcial,
  };
  render(<ControlesRapidos {...p} />);
  return p;
}

async function abrir() {
  await userEvent.click(screen.getByRole('button', { name: 'Controles rápidos' }));
  return screen.getByRole('dialog', { name: 'Controles rápidos' });
}

const deslizador = (d: HTMLElement, nombre: string) => within(d).getByRole<HTMLInputElement>('slider', { name: nombre });

beforeEach(() => shellFalso.reiniciar());

describe('controles rápidos', () => {
  it.each([
    [0.6, false, 'bi-volume-up-fill'],
    [0.3, false, 'bi-volume-down-fill'],
    [0, false, 'bi-volume-mute-fill'],
    [0.8, true, 'bi-volume-mute-fill'],
  ])('icono de volumen %s silenciado=%s: %s', (volumen, silenciado, icono) =>
    expect(iconoVolumen(volumen, silenciado)).toBe(icono),
  );

  it('mover el volumen silenciado quita el silencio; el brillo no baja de 35', async () => {
    const p = montar({ silenciado: true, brillo: 20 });
    const d = await abrir();
    expect(within(d).getByText('Silenciado')).toBeInTheDocument();
    // The host's value is shown within the floor.
    expect(deslizador(d, 'Brillo de la cantarel').value).toBe('35');
    expect(within(d).getByText('35%')).toBeInTheDocument();

    fireEvent.change(deslizador(d, 'Volumen de la música'), { target: { value: '42' } });
    expect(p.onVolumen).toHaveBeenCalledWith(0.42);
    expect(p.onSilenciado).toHaveBeenCalledWith(false);

    fireEvent.change(deslizador(d, 'Brillo de la cantarel'), { target: { value: '90' } });
    expect(p.onBrillo).toHaveBeenLastCalledWith(90);
    expect(deslizador(d, 'Brillo de la cantarel').min).toBe('35');
  });

  it('sin canción o preparando, el botón de pausa no se puede pulsar; el texto sigue al reproductor', async () => {
    montar({ titulo: '', sonando: false });
    let d = await abrir();
    expect(within(d).getByText('Elige una canción')).toBeInTheDocument();
    expect(within(d).getByText('TU MÚSICA')).toBeInTheDocument();
    expect(within(d).getByRole('button', { name: 'Continuar música' })).toBeDisabled();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Controles rápidos' }));
    document.body.innerHTML = '';

    montar({ preparando: true });
    d = await abrir();
    expect(within(d).getByText('PREPARANDO')).toBeInTheDocument();
    expect(within(d).getByRole('button', { name: 'Pausar música' })).toBeDisabled();
  });

  it('pantalla completa: pide el cambio de la ventana; si falla, lo dice', async () => {
    const retenidas = shellFalso.retener('ventana_pantalla_completa');
    montar();
    const d = await abrir();
    await userEvent.click(within(d).getByRole('button', { name: /Pantalla completa/ }));
    expect(within(d).getByRole('button', { name: /Cambiando…/ })).toHaveAttribute('aria-disabled', 'true');
    await act(() => retenidas[0].resolver(true));
    expect(within(d).getByRole('button', { name: /Pantalla completa/ })).not.toHaveAttribute('aria-disabled');
    expect(within(d).queryByRole('alert')).toBeNull();

    await userEvent.click(within(d).getByRole('button', { name: /Pantalla completa/ }));
    await act(() => retenidas[1].rechazar('current webview is not a WebviewWindow'));
    expect(within(d).getByRole('alert')).toHaveTextContent(TEXTO_FALLO_PANTALLA_COMPLETA);
    expect(shellFalso.llamadasDe('ventana_pantalla_completa')).toHaveLength(2);
  });

  it('con sólo las flechas y Enter: del botón de cerrar al volumen y de vuelta al silencio', async () => {
    const p = montar();
    const d = await abrir();
    expect(document.activeElement).toBe(within(d).getByRole('button', { name: 'Cerrar controles rápidos' }));
    // Close, pause, mute, volume.
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(document.activeElement).toBe(deslizador(d, 'Volumen de la música'));
    await userEvent.keyboard('{ArrowUp}{Enter}');
    expect(p.onSilenciado).toHaveBeenCalledWith(true);
  });
});
