import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { SalidaVideo } from './SalidaVideo';
import { INSTRUCCION } from './cdg';
import type { Proyeccion } from './proyeccion';

const AHORA = 1_700_000_000_000;

interface VideoFalso {
  readyState: number;
  currentTime: number;
  paused: boolean;
  ended: boolean;
  playbackRate: number;
  saltos: number[];
  play: ReturnType<typeof vi.fn>;
  pause: ReturnType<typeof vi.fn>;
  load: ReturnType<typeof vi.fn>;
}

// The page's video element with a position, pause state and metadata the test controls.
function falsearVideo(v: HTMLVideoElement): VideoFalso {
  const e = {
    readyState: 0,
    currentTime: 0,
    paused: true,
    ended: false,
    playbackRate: 1,
    saltos: [] as number[],
    play: vi.fn(async () => {
      e.paused = false;
    }),
    pause: vi.fn(() => {
      e.paused = true;
    }),
    load: vi.fn(),
  };
  Object.defineProperty(v, 'readyState', { get: () => e.readyState });
  Object.defineProperty(v, 'currentTime', {
    get: () => e.currentTime,
    set: (t: number) => {
      e.currentTime = t;
      e.saltos.push(t);
    },
  });
  Object.defineProperty(v, 'paused', { get: () => e.paused });
  Object.defineProperty(v, 'ended', { get: () => e.ended });
  Object.defineProperty(v, 'playbackRate', { get: () => e.playbackRate, set: (r: number) => (e.playbackRate = r) });
  v.play = e.play as unknown as HTMLMediaElement['play'];
  v.pause = e.pause;
  v.load = e.load;
  return e;
}

const mensaje = (cambios: Partial<Proyeccion> = {}): Proyeccion => ({
  src: 'http://127.0.0.1:9/t//video.mp4',
  cdg: '',
  titulo: 'La Bamba',
  video: true,
  tiempo: 10,
  pausado: false,
  velocidad: 1,
  enviado: AHORA,
  logo: '',
  logoPos: '',
  ...cambios,
});

let cuadros: FrameRequestCallback[] = [];
const lienzo = { clearRect: vi.fn(), putImageData: vi.fn() };

beforeEach(() => {
  shellFalso.reiniciar();
  vi.spyOn(Date, 'now').mockReturnValue(AHORA);
  cuadros = [];
  vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => cuadros.push(f));
  vi.stubGlobal('cancelAnimationFrame', () => {});
  lienzo.clearRect.mockClear();
  lienzo.putImageData.mockClear();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(lienzo as unknown as CanvasRenderingContext2D);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function montar() {
  render(<SalidaVideo />);
  const el = document.querySelector<HTMLVideoElement>('video.salida-medio')!;
  const v = falsearVideo(el);
  await act(() => shellFalso.esperar());
  expect(shellFalso.llamadasDe('plugin:event|listen')[0].args).toEqual({ event: 'rukcantarel-proyeccion' });
  const enviar = (m: Proyeccion) =>
    act(async () => {
      shellFalso.emitirEvento('rukcantarel-proyeccion', m);
    });
  const metadatos = () =>
    act(async () => {
      v.readyState = 1;
      fireEvent.loadedMetadata(el);
    });
  return { el, v, enviar, metadatos };
}

const visible = (sel: string) => !document.querySelector(sel)!.classList.contains('oculto');

describe('SalidaVideo: seguir al reproductor', () => {
  it('un src nuevo recarga; cambiar sólo la pausa no; un src vacío quita la fuente', async () => {
    const { el, v, enviar, metadatos } = await montar();
    await enviar(mensaje());
    expect(el.getAttribute('src')).toBe('http://127.0.0.1:9/t//video.mp4');
    expect(el.muted).toBe(true);
    expect(v.load).toHaveBeenCalledTimes(1);
    expect(v.play).not.toHaveBeenCalled(); // no metadata yet
    await metadatos();
    expect(v.saltos).toEqual([10]);
    expect(v.play).toHaveBeenCalledTimes(1);

    await enviar(mensaje({ pausado: true, tiempo: 10.1 }));
    expect(v.pause).toHaveBeenCalledTimes(1);
    await enviar(mensaje({ pausado: false, tiempo: 10.2 }));
    expect(v.play).toHaveBeenCalledTimes(2);
    expect(v.load).toHaveBeenCalledTimes(1);

    await enviar(mensaje({ src: 'http://127.0.0.1:9/t//otro.mp4', tiempo: 0 }));
    expect(el.getAttribute('src')).toBe('http://127.0.0.1:9/t//otro.mp4');
    expect(v.load).toHaveBeenCalledTimes(2);

    await enviar(mensaje({ src: '', video: false }));
    expect(el.hasAttribute('src')).toBe(false);
    expect(v.load).toHaveBeenCalledTimes(3);
    expect(v.pause).toHaveBeenCalledTimes(2);
  });

  // Sent 300 ms ago at rate 1: expected position 10.3 s.
  it.each([
    [10.3, false],
    [10.74, false],
    [10.76, true],
    [9.86, false],
    [9.84, true],
  ])('a %f s, con el mensaje de hace 300 ms, salta a 10.3: %s', async (posicion, salta) => {
    const { v, enviar, metadatos } = await montar();
    await enviar(mensaje({ pausado: true }));
    await metadatos();
    v.saltos.length = 0;
    v.currentTime = posicion;
    v.saltos.length = 0;
    await enviar(mensaje({ enviado: AHORA - 300 }));
    expect(v.saltos).toEqual(salta ? [10.3] : []);
  });

  it('un mensaje de más de un segundo se acredita con un segundo y la velocidad se copia', async () => {
    const { v, enviar, metadatos } = await montar();
    await enviar(mensaje({ pausado: true }));
    await metadatos();
    await enviar(mensaje({ enviado: AHORA - 5000, velocidad: 1.5 }));
    expect(v.saltos.at(-1)).toBe(11.5);
    expect(v.playbackRate).toBe(1.5);
  });

  it('al terminar el video no lo vuelve a arrancar', async () => {
    const { v, enviar, metadatos } = await montar();
    await enviar(mensaje({ pausado: true }));
    await metadatos();
    v.ended = true;
    await enviar(mensaje());
    expect(v.play).not.toHaveBeenCalled();
  });
});

describe('SalidaVideo: qué se ve', () => {
  it.each([
    ['video musical', { video: true, cdg: '' }, true, false, false],
    ['karaoke (audio con cdg)', { video: false, cdg: 'http://127.0.0.1:9/t//k.cdg' }, false, true, false],
    ['video con cdg dibuja el karaoke', { video: true, cdg: 'http://127.0.0.1:9/t//k.cdg' }, false, true, false],
    ['audio sin cdg', { video: false, cdg: '' }, false, false, true],
  ])('%s', async (_n, cambios, conVideo, conLienzo, espera) => {
    vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
    const { enviar } = await montar();
    await enviar(mensaje(cambios));
    expect(visible('video.salida-medio')).toBe(conVideo);
    expect(visible('canvas.salida-karaoke')).toBe(conLienzo);
    expect(document.querySelector('.salida-espera') !== null).toBe(espera);
    if (espera) {
      expect(screen.getByRole('heading')).toHaveTextContent('La Bamba');
      expect(screen.getByText('El video aparecerá aquí al reproducir una canción con video o karaoke.')).toBeInTheDocument();
    }
  });

  it('sin mensajes espera con el nombre del producto', async () => {
    await montar();
    expect(screen.getByRole('heading')).toHaveTextContent('RukCantarel');
    expect(document.querySelector('.salida-espera .bi-vinyl')).not.toBeNull();
  });

  it('el logo inf-izq por omisión aparece con video y no en la espera', async () => {
    const { enviar } = await montar();
    const conLogo = { logo: '/rukcantarel-pro-logo.png', logoPos: 'inf-izq' };
    await enviar(mensaje(conLogo));
    const logo = document.querySelector('img.salida-logo')!;
    expect(logo).toHaveClass('inf-izq');
    expect(logo.getAttribute('src')).toBe('/rukcantarel-pro-logo.png');
    fireEvent.error(logo);
    expect(document.querySelector('img.salida-logo')).toBeNull();
    await enviar(mensaje({ ...conLogo, video: false, src: '' }));
    expect(document.querySelector('img.salida-logo')).toBeNull();
  });

  it.each([
    ['el video falla', 'No se pudo cargar esta pista en la pantalla externa.'],
    ['play() rechazado', 'No se pudo reproducir el video en esta pantalla.'],
  ])('%s: la espera muestra el error', async (caso, texto) => {
    const { el, v, enviar, metadatos } = await montar();
    v.play.mockRejectedValue(Object.assign(new Error('x'), { name: 'NotAllowedError' }));
    await enviar(mensaje({ pausado: caso === 'el video falla' }));
    if (caso === 'el video falla') {
      Object.defineProperty(el, 'error', { value: { code: 4 }, configurable: true });
      fireEvent.error(el);
    } else {
      await metadatos();
    }
    expect(await screen.findByRole('heading')).toHaveTextContent(texto);
    expect(screen.getByText('La cantarel sigue disponible en la pantalla principal.')).toBeInTheDocument();
    // a new track clears the error
    Object.defineProperty(el, 'error', { value: null, configurable: true });
    await enviar(mensaje({ src: 'http://127.0.0.1:9/t//otra.mp4', pausado: true }));
    expect(document.querySelector('.salida-espera')).toBeNull();
  });

  it('Escape cierra la ventana de video', async () => {
    (window as unknown as { __rkVentana?: string }).__rkVentana = 'pantalla';
    shellFalso.responder('plugin:window|close', null);
    await montar();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(shellFalso.llamadasDe('plugin:window|close')[0].args).toEqual({ label: 'pantalla' });
    delete (window as unknown as { __rkVentana?: string }).__rkVentana;
  });
});

describe('SalidaVideo: karaoke', () => {
  const CDG = 'http://127.0.0.1:9/t//k.cdg';
  // Colour 1 = red; memory preset with colour 1 at packet 150 (0.5 s).
  function archivoCdg(): Uint8Array {
    const bytes = new Uint8Array(24 * 151);
    const p0 = 0;
    bytes[p0] = 9;
    bytes[p0 + 1] = INSTRUCCION.paletaBaja;
    bytes[p0 + 4 + 2] = 15 << 2; // colour 1: red 15, green 0
    bytes[p0 + 4 + 3] = 0;
    const p = 150 * 24;
    bytes[p] = 9;
    bytes[p + 1] = INSTRUCCION.borrarMemoria;
    bytes[p + 4] = 1;
    return bytes;
  }

  it('descarga el cdg y dibuja en cada cuadro la posición del video', async () => {
    const fetchFalso = vi.fn(async () => new Response(archivoCdg().buffer as ArrayBuffer, { status: 200 }));
    vi.stubGlobal('fetch', fetchFalso);
    const { v, enviar } = await montar();
    await enviar(mensaje({ video: false, cdg: CDG, src: 'http://127.0.0.1:9/t//k.mp3' }));
    await vi.waitFor(() => expect(cuadros.length).toBe(1));
    expect(fetchFalso).toHaveBeenCalledWith(CDG, expect.objectContaining({ signal: expect.any(AbortSignal) }));
    expect(lienzo.putImageData).toHaveBeenCalledTimes(1); // the black first picture

    v.currentTime = 0.2; // the colour table
    act(() => cuadros.shift()!(0));
    expect(lienzo.putImageData).toHaveBeenCalledTimes(2);
    v.currentTime = 0.4; // nothing new
    act(() => cuadros.shift()!(0));
    expect(lienzo.putImageData).toHaveBeenCalledTimes(2);

    v.currentTime = 1;
    act(() => cuadros.shift()!(0));
    expect(lienzo.putImageData).toHaveBeenCalledTimes(3);
    const imagen = lienzo.putImageData.mock.calls[2][0] as ImageData;
    expect(Array.from(imagen.data.slice(0, 4))).toEqual([255, 0, 0, 255]);
  });

  it('una respuesta de error muestra "Error: No se pudo cargar el karaoke."', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('no', { status: 404 })));
    const { enviar } = await montar();
    await enviar(mensaje({ video: false, cdg: CDG }));
    expect(await screen.findByRole('heading')).toHaveTextContent('Error: No se pudo cargar el karaoke.');
  });

  it('otro cdg cancela la descarga anterior y limpia el lienzo', async () => {
    const senales: AbortSignal[] = [];
    vi.stubGlobal('fetch', vi.fn((_u: string, o: RequestInit) => {
      senales.push(o.signal!);
      return new Promise(() => {});
    }));
    const { enviar } = await montar();
    await enviar(mensaje({ video: false, cdg: CDG }));
    const limpiezas = lienzo.clearRect.mock.calls.length;
    await enviar(mensaje({ video: false, cdg: '' }));
    expect(senales[0].aborted).toBe(true);
    expect(lienzo.clearRect.mock.calls.length).toBe(limpiezas + 1);
    expect(document.querySelector('.salida-espera')).not.toBeNull();
  });
});
