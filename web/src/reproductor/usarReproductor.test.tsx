import { act, render } from '@testing-library/react';
import { useEffect, useState } from 'react';
import type { Pista } from '../tipos/catalogo';
import { MotorAudio } from './MotorAudio';
import { usarReproductor, type OpcionesReproductor, type Reproductor } from './usarReproductor';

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
afterEach(() => vi.restoreAllMocks());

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
});
