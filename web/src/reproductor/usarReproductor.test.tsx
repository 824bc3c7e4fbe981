import { act, render } from '@testing-library/react';
import { useEffect, useState } from 'react';
import type { Pista } from '../tipos/catalogo';
import { MotorAudio } from './MotorAudio';
import { usarReproductor, type OpcionesReproductor, type Reproductor } from './usarReproductor';
import { sesionPorRetomar } from './sesionGuardada';

const pista = { id: 'a', titulo: 'A', origen: 'local', ruta: '/m/a b.mp3' } as Pista;
let reproductor: Reproductor;

function Anfitrion(props: Omit<OpcionesReproductor, 'urlDe'> & { alIniciar: (p: Pista) => void }) {
  const [medio, setMedio] = useState<HTMLVideoElement | null>(null);
  const r = usarReproductor(medio, { ...props, urlDe: (p) => `http://127.0.0.1:9/t/${p.ruta}` });
  useEffect(() => {
    reproductor = r;
  });
  return <MotorAudio alElemento={setMedio} />;
}

beforeEach(() => {
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  sesionPorRetomar(null);
});

describe('usarReproductor', () => {
  it('el anfitrión da el elemento oculto; los ajustes mandan y la pista suena', async () => {
    const alIniciar = vi.fn();
    const { container, rerender } = render(<Anfitrion volumen={0.9} repetir="todas" alIniciar={alIniciar} />);
    const video = container.querySelector('video')!;
    expect(video).toHaveClass('kv-motor-audio');
    expect(video.crossOrigin).toBe('anonymous');
    expect(video.playsInline).toBe(true);
    expect(reproductor.estado).toMatchObject({ volumen: 0.9, silenciado: false, aleatorio: false, repetir: 'todas', indice: -1 });
    expect(video.volume).toBeCloseTo(0.9);

    rerender(<Anfitrion volumen={0.4} silenciado aleatorio repetir="" alIniciar={alIniciar} />);
    expect(reproductor.estado).toMatchObject({ volumen: 0.4, silenciado: true, aleatorio: true, repetir: 'no' });
    expect([video.volume, video.muted]).toEqual([0.4, true]);

    await act(async () => {
      reproductor.tocar(pista);
    });
    expect(video.getAttribute('src')).toBe('http://127.0.0.1:9/t//m/a b.mp3');
    expect(alIniciar).toHaveBeenCalledWith(pista);
    expect(reproductor.estado).toMatchObject({ actual: pista, preparando: false, error: null });
  });

  // The queue of the page that was lost (or of the run that fell), as the player sent it.
  function sesionPerdida() {
    const b = { ...pista, id: 'b', titulo: 'B', ruta: '/m/b.mp3' };
    sesionPorRetomar({ cola: [pista, b], indice: 1, tiempo: 0, sonando: true, solicitud: 's-1', cobrada: true, retomadas: 0 });
  }

  it('sólo el primer reproductor de la página que vuelve retoma la cola, y una sola vez', async () => {
    const primera = render(<Anfitrion alIniciar={vi.fn()} />);
    await act(async () => {});
    expect(reproductor.estado).toMatchObject({ cola: [], indice: -1 });
    primera.unmount();

    sesionPerdida();
    const segunda = render(<Anfitrion alIniciar={vi.fn()} />);
    await act(async () => {});
    expect(reproductor.estado).toMatchObject({ indice: 1, actual: { id: 'b' }, preparando: false, error: null });
    expect(segunda.container.querySelector('video')?.getAttribute('src')).toBe('http://127.0.0.1:9/t//m/b.mp3');
    const diagnostico = (window as { __rkReproductor?: { contadores: () => unknown } }).__rkReproductor;
    expect(diagnostico?.contadores()).toMatchObject({ retomadas: 1, inicios: 1 });
    segunda.unmount();
    // a second player of the same page starts empty
    render(<Anfitrion alIniciar={vi.fn()} />);
    await act(async () => {});
    expect(reproductor.estado.cola).toEqual([]);
  });
});
