import { useEffect } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { FalloConCodigo } from '../shell';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { reproductorPublicar } from '../reproductor/reproductorPagina';
import type { InformeEquipo } from '../tipos/equipo';
import { PantallaBloqueo } from './PantallaBloqueo';

beforeEach(() => shellFalso.reiniciar());

const bloqueado = (cambios: Partial<InformeEquipo> = {}): InformeEquipo => ({
  id: 'a1b2c3d4e5f6',
  nombre: '',
  baneado: true,
  motivo: '',
  ...cambios,
});

describe('pantalla de bloqueo', () => {
  it.each([
    ['', 'Acceso suspendido por el administrador.'],
    ['Adeudo pendiente', 'Adeudo pendiente'],
  ])('motivo "%s" se lee "%s"; sin nombre dice RukCantarel', (motivo, texto) => {
    render(<PantallaBloqueo equipo={bloqueado({ motivo })} onRevisar={() => Promise.resolve()} error="" />);
    expect(screen.getByRole('heading', { name: 'Este equipo está bloqueado' })).toBeInTheDocument();
    expect(screen.getByText('Motivo del bloqueo').nextSibling).toHaveTextContent(texto);
    expect(screen.getByText('RukCantarel')).toBeInTheDocument();
    expect(screen.getByText('a1b2c3d4e5f6')).toBeInTheDocument();
  });

  it('en lugar de la rockola, le pide a su reproductor que pare y se vacíe y cierra la ventana de video', () => {
    const medio = document.createElement('video');
    medio.src = 'http://127.0.0.1:1/x.mp4';
    const pausa = vi.spyOn(medio, 'pause');
    // The jukebox's player as it publishes itself, and the root view that swaps it for this screen.
    function Rockola() {
      useEffect(
        () =>
          reproductorPublicar({
            sonando: () => !medio.paused,
            enCola: () => 0,
            detener: () => {
              medio.pause();
              medio.removeAttribute('src');
              medio.load();
            },
          }),
        [],
      );
      return null;
    }
    const { rerender } = render(<Rockola />);
    rerender(<PantallaBloqueo equipo={bloqueado()} onRevisar={() => Promise.resolve()} error="" />);
    expect(pausa).toHaveBeenCalled();
    expect(medio.hasAttribute('src')).toBe(false);
    expect(shellFalso.llamadasDe('plugin:window|close').map((l) => l.args.label)).toEqual(['pantalla']);
  });

  it('la comprobación no se puede pedir dos veces; al terminar, mal o bien, vuelve el botón', async () => {
    let terminar: (v?: unknown) => void = () => {};
    const onRevisar = vi.fn(() => new Promise((_, rechazar) => (terminar = rechazar)));
    const { rerender } = render(<PantallaBloqueo equipo={bloqueado()} onRevisar={onRevisar} error="" />);
    const boton = screen.getByRole('button', { name: 'Volver a comprobar acceso' });
    expect(document.activeElement).toBe(boton);
    fireEvent.click(boton);
    expect(boton).toHaveAttribute('aria-disabled', 'true');
    expect(boton).toHaveTextContent('Comprobando estado…');
    expect(boton.querySelector('.girando')).not.toBeNull();
    fireEvent.click(boton);
    expect(onRevisar).toHaveBeenCalledTimes(1);
    await act(async () => terminar(new Error('sin red')));
    rerender(<PantallaBloqueo equipo={bloqueado()} onRevisar={onRevisar} error="No se pudo enviar el latido." />);
    expect(boton).not.toHaveAttribute('aria-disabled');
    expect(boton).toHaveTextContent('Volver a comprobar acceso');
    expect(screen.getByRole('status')).toHaveTextContent('No se pudo enviar el latido.');
  });

  // The server blocking the device again is its code, whatever its words (the reason, shown
  // above, may change with it); the reason's words without the code are only a failure.
  it.each<[string, string, unknown, string]>([
    ['la negativa que repite el motivo dice que sigue bloqueado', 'Adeudo pendiente',
      new FalloConCodigo('Adeudo pendiente.', CODIGOS_COMUNES.equipoBloqueado), 'El equipo sigue bloqueado.'],
    ['la negativa con otro motivo también', 'Adeudo pendiente',
      new FalloConCodigo('Otro motivo.', CODIGOS_COMUNES.equipoBloqueado), 'El equipo sigue bloqueado.'],
    ['las palabras del motivo, sin el código, son sólo un fallo', 'Adeudo pendiente', 'Adeudo pendiente.', 'Adeudo pendiente.'],
    ['sin servidor no nombra dirección ni puerto', 'Adeudo pendiente',
      new FalloConCodigo('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137', CODIGOS_COMUNES.sinConexion),
      'Sin conexión con el servidor. Avisa al encargado.'],
  ])('%s', (_, motivo, error, visto) => {
    render(<PantallaBloqueo equipo={bloqueado({ motivo })} onRevisar={() => Promise.resolve()} error={error} />);
    expect(screen.getByRole('status')).toHaveTextContent(visto);
    expect(screen.getAllByText(motivo)).toHaveLength(1);
  });

  it('con sólo las flechas se llega al botón', () => {
    render(<PantallaBloqueo equipo={bloqueado()} onRevisar={() => Promise.resolve()} error="" />);
    const boton = screen.getByRole('button', { name: 'Volver a comprobar acceso' });
    (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(screen.getByRole('main'), { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(boton);
  });
});
