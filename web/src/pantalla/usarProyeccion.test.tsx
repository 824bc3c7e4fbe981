import { act, render } from '@testing-library/react';
import { useState } from 'react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Pista } from '../tipos/catalogo';
import { usarProyeccion } from './usarProyeccion';

const pista: Pista = {
  id: 'k1',
  titulo: 'Karaoke',
  artista: '',
  album: '',
  genero: '',
  duracion: 60,
  tipo: 'audio',
  origen: 'local',
  ruta: '/m/k.mp3',
  portada: null,
  cdg: '/m/k.cdg',
  tamano: 1,
  karaoke: true,
  categoria: '',
};

function Anfitrion({ p }: { p: Pista | null }) {
  const [medio, setMedio] = useState<HTMLVideoElement | null>(null);
  usarProyeccion(medio, p, { ...ajustesPredeterminados(), logoVideo: 'sup-der' }, 'http://127.0.0.1:9/t');
  return <video ref={setMedio} />;
}

const envios = () => shellFalso.llamadasDe('plugin:event|emit_to');

beforeEach(() => {
  vi.useFakeTimers();
  shellFalso.reiniciar();
  shellFalso.responder('plugin:event|emit_to', null);
  shellFalso.responder('plugin:window|get_all_windows', ['main', 'pantalla']);
  shellFalso.responder('plugin:window|close', null);
});
afterEach(() => vi.useRealTimers());

describe('usarProyeccion', () => {
  it('envía a "pantalla" cada 250 ms y en cada evento del medio; al desmontar se detiene y cierra la ventana', async () => {
    const { unmount, rerender } = render(<Anfitrion p={null} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const primeros = envios().length;
    expect(primeros).toBe(1);
    expect(envios()[0].args).toMatchObject({ target: 'pantalla', event: 'rukcantarel-proyeccion' });
    expect((envios()[0].args.payload as { titulo: string }).titulo).toBe('RukCantarel');

    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(envios().length).toBe(primeros + 4);

    rerender(<Anfitrion p={pista} />);
    const video = document.querySelector('video')!;
    for (const e of ['play', 'pause', 'seeked', 'loadedmetadata', 'ended', 'timeupdate']) {
      await act(async () => {
        video.dispatchEvent(new Event(e));
      });
    }
    expect(envios().length).toBe(primeros + 4 + 5);
    const ultimo = envios().at(-1)!.args.payload as Record<string, unknown>;
    expect(ultimo).toMatchObject({ titulo: 'Karaoke', cdg: 'http://127.0.0.1:9/t//m/k.cdg', logoPos: 'sup-der', logo: '/rukcantarel-pro-logo.png' });

    unmount();
    await act(() => vi.advanceTimersByTimeAsync(0));
    const alCerrar = envios().length;
    expect(shellFalso.llamadasDe('plugin:window|close').map((l) => l.args)).toEqual([{ label: 'pantalla' }]);
    await act(() => vi.advanceTimersByTimeAsync(2000));
    video.dispatchEvent(new Event('play'));
    expect(envios().length).toBe(alCerrar);
  });

  it('un envío que falla (sin ventana "pantalla") no detiene los siguientes', async () => {
    shellFalso.fallar('plugin:event|emit_to', 'window not found');
    render(<Anfitrion p={pista} />);
    await act(() => vi.advanceTimersByTimeAsync(760));
    expect(envios().length).toBe(4);
  });
});
