import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { TarjetaCacheAudio } from './TarjetaCacheAudio';

const esperar = () => act(() => shellFalso.esperar());
const parrafo = () => document.querySelector('#cache-audio-estado')!.textContent;
const boton = () => screen.getByRole('button', { name: 'Borrar canciones guardadas' });

beforeEach(() => shellFalso.reiniciar());

describe('TarjetaCacheAudio', () => {
  it.each([
    [{ bytes: 500_000, canciones: 3 }, '3 canciones guardadas (0 MB). Se conservan las más recientes hasta 1.5 GB.', false],
    [{ bytes: 1_610_612_736, canciones: 1200 }, '1,200 canciones guardadas (1.5 GB). Se conservan las más recientes hasta 1.5 GB.', false],
    [{ bytes: 0, canciones: 0 }, 'Todavía no hay canciones guardadas: se irán guardando solas mientras suena la cantarel.', true],
  ])('con %o dice lo que hay', async (estado, texto, deshabilitado) => {
    shellFalso.responder('audio_cache_estado', estado);
    render(<TarjetaCacheAudio />);
    await esperar();
    expect(parrafo()).toBe(texto);
    expect(boton()).toHaveProperty('ariaDisabled', deshabilitado ? 'true' : null);
  });

  it('fuera de la aplicación no pregunta', async () => {
    shellFalso.fijarEnShell(false);
    render(<TarjetaCacheAudio />);
    await esperar();
    expect(parrafo()).toBe('Disponible en la app instalada.');
    expect(boton()).toBeDisabled();
    shellFalso.fijarEnShell(true);
    expect(shellFalso.llamadasDe('audio_cache_estado')).toHaveLength(0);
  });

  it('borrar vacía y vuelve a leer; deshabilitado mientras trabaja', async () => {
    let estado = { bytes: 9 * 1_048_576, canciones: 2 };
    shellFalso.responder('audio_cache_estado', () => estado);
    render(<TarjetaCacheAudio />);
    await esperar();
    const vaciado = shellFalso.retener('audio_cache_vaciar');
    fireEvent.click(boton());
    await esperar();
    expect(boton()).toHaveAttribute('aria-disabled', 'true');
    estado = { bytes: 0, canciones: 0 };
    await act(() => vaciado[0].resolver(null));
    await esperar();
    expect(shellFalso.llamadasDe('audio_cache_estado')).toHaveLength(2);
    expect(parrafo()).toMatch(/^Todavía no hay/);
  });

  it('un vaciado fallido no cambia lo mostrado y el botón vuelve', async () => {
    shellFalso.responder('audio_cache_estado', { bytes: 5, canciones: 1 });
    shellFalso.fallar('audio_cache_vaciar', 'x');
    render(<TarjetaCacheAudio />);
    await esperar();
    fireEvent.click(boton());
    await esperar();
    expect(boton()).not.toHaveAttribute('aria-disabled');
    expect(parrafo()).toMatch(/^1 canciones guardadas/);
    expect(shellFalso.llamadasDe('audio_cache_estado')).toHaveLength(1);
  });
});
