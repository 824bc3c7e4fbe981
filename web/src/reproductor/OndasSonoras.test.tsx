import { act, render, screen } from '@testing-library/react';
import { OndasSonoras } from './OndasSonoras';
import { geometriaOndas, nivelRms, ondasDibujar, rangosBarras, type DatosOndas } from './ondas';
import type { GrafoAudio } from './grafoAudio';

let grafo: GrafoAudio | null = null;
vi.mock('./grafoAudio', () => ({ usarGrafoAudio: () => grafo }));

function grafoVivo(): GrafoAudio {
  const analizador = {
    fftSize: 2048,
    frequencyBinCount: 1024,
    getByteFrequencyData: (a: Uint8Array) => a.fill(180),
    getByteTimeDomainData: (a: Uint8Array) => a.set(ruido(a.length, 30)),
  };
  return { contexto: { state: 'running', sampleRate: 44100 }, fuente: null, analizador } as unknown as GrafoAudio;
}

// A 2D context that records the lines drawn in each stroke.
function lienzoFalso() {
  const trazos: { alfa: number; segmentos: [number, number, number, number][] }[] = [];
  let actual: [number, number, number, number][] = [];
  let ultimo: [number, number] = [0, 0];
  const g = {
    globalAlpha: 1,
    lineWidth: 1,
    shadowBlur: 0,
    limpiezas: 0,
    clearRect() {
      g.limpiezas += 1;
    },
    setTransform() {},
    createLinearGradient: () => ({ addColorStop() {} }),
    beginPath() {
      actual = [];
    },
    moveTo(x: number, y: number) {
      ultimo = [x, y];
    },
    lineTo(x: number, y: number) {
      actual.push([ultimo[0], ultimo[1], x, y]);
      ultimo = [x, y];
    },
    stroke() {
      trazos.push({ alfa: g.globalAlpha, segmentos: actual });
    },
  };
  return { g, trazos };
}

const ruido = (n: number, amplitud: number) => Uint8Array.from({ length: n }, (_, i) => 128 + Math.round(amplitud * Math.sin(i / 3)));

function datos(vivo: boolean, forma: Uint8Array, frecuencias = new Uint8Array(1024).fill(200)): DatosOndas {
  const geom = geometriaOndas(300, 80, 'tarjeta');
  return { geom, reducido: false, vivo, forma, frecuencias, rangos: rangosBarras(geom.barras, 44100, 2048, 1024), degradado: '#fff' };
}

describe('dibujo de las ondas', () => {
  it.each([
    [300, 'tarjeta', 40],
    [50, 'tarjeta', 12],
    [2000, 'tarjeta', 42],
    [100, 'pie', 16],
    [0, 'pie', 10],
    [5000, 'pie', 48],
  ] as const)('ancho %s, %s → %s barras', (ancho, variante, barras) => {
    expect(geometriaOndas(ancho, 60, variante).barras).toBe(barras);
  });

  it('las barras cubren de 45 Hz a 15 kHz en escala logarítmica, dentro de los bins', () => {
    const r = rangosBarras(42, 44100, 2048, 1024);
    expect([r[0], r[1]]).toEqual([2, 3]);
    expect(r[83]).toBe(Math.ceil(15000 / (44100 / 2048)));
    for (let i = 0; i < 42; i++) {
      expect(r[2 * i]).toBeGreaterThanOrEqual(1);
      expect(r[2 * i + 1]).toBeGreaterThan(r[2 * i]);
      expect(r[2 * i + 1]).toBeLessThanOrEqual(1023);
      if (i) expect(r[2 * i]).toBeGreaterThanOrEqual(r[2 * i - 2]);
    }
  });

  it.each([
    ['sonido vivo: barras y onda', true, ruido(2048, 40), 40, false],
    ['silenciado o a volumen 0: onda plana sin barras', false, ruido(2048, 40), 0, true],
    ['casi silencio: sin barras', true, new Uint8Array(2048).fill(128), 0, true],
  ])('%s', (_, vivo, forma, barras, plana) => {
    const { g, trazos } = lienzoFalso();
    const d = datos(vivo, forma);
    ondasDibujar(g as unknown as CanvasRenderingContext2D, d);
    const onda = trazos.at(-1)!;
    expect(trazos).toHaveLength(barras ? 2 : 1);
    if (barras) expect(trazos[0].segmentos).toHaveLength(barras);
    expect(onda.segmentos).toHaveLength(128);
    const alturas = new Set(onda.segmentos.map((s) => s[3]));
    expect(alturas.size === 1 && alturas.has(d.geom.centro)).toBe(plana);
  });

  it('nivel RMS', () => {
    expect(nivelRms(new Uint8Array([128, 128]))).toBe(0);
    expect(nivelRms(new Uint8Array([192, 64]))).toBeCloseTo(0.5);
  });
});

describe('OndasSonoras', () => {
  let cuadros: Map<number, FrameRequestCallback>;
  let siguienteId = 1;
  let lienzo: ReturnType<typeof lienzoFalso>;
  let oculta = false;

  const correrCuadro = (ahora: number) => {
    const pendientes = [...cuadros.values()];
    cuadros.clear();
    for (const f of pendientes) f(ahora);
  };

  beforeEach(() => {
    grafo = null;
    cuadros = new Map();
    oculta = false;
    lienzo = lienzoFalso();
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => {
      cuadros.set(siguienteId, f);
      return siguienteId++;
    });
    vi.stubGlobal('cancelAnimationFrame', (id: number) => cuadros.delete(id));
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
      () => lienzo.g as unknown as CanvasRenderingContext2D,
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 300, height: 80 } as DOMRect);
    vi.spyOn(document, 'hidden', 'get').mockImplementation(() => oculta);
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('oculta mientras no suena; con leyenda en la tarjeta y sin ella en el pie', () => {
    const video = document.createElement('video');
    const { rerender, container } = render(<OndasSonoras video={video} sonando={false} activa />);
    const bloque = container.querySelector('.kv-ondas')!;
    expect(bloque).not.toBeVisible();
    expect(cuadros.size).toBe(0);
    rerender(<OndasSonoras video={video} sonando activa />);
    expect(screen.getByRole('img', { name: 'Ondas sonoras de la música' })).toBeVisible();
    expect(screen.getByText('SONANDO')).toBeInTheDocument();
    rerender(<OndasSonoras video={video} sonando activa variante="pie" />);
    expect(bloque).toHaveClass('kv-ondas', 'kv-ondas-pie');
    expect(screen.queryByText('SONANDO')).toBeNull();
  });

  it('dibuja a 30 cuadros por segundo como mucho, deja de dibujar con la página oculta y vuelve al mostrarse', () => {
    const video = document.createElement('video');
    const { rerender } = render(<OndasSonoras video={video} sonando activa />);
    // no graph yet: the flat line is drawn once and not again
    for (const t of [0, 16, 33, 50]) correrCuadro(t);
    expect(lienzo.g.limpiezas).toBe(1);
    expect(lienzo.trazos).toHaveLength(1);

    act(() => {
      oculta = true;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    correrCuadro(100);
    expect(cuadros.size).toBe(0);

    act(() => {
      oculta = false;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(cuadros.size).toBe(1);

    rerender(<OndasSonoras video={video} sonando activa={false} />);
    expect(cuadros.size).toBe(0);
  });

  it('con sonido vivo dibuja barras cada 33 ms; silenciado, una sola onda plana', () => {
    grafo = grafoVivo();
    const video = document.createElement('video');
    render(<OndasSonoras video={video} sonando activa />);
    for (let i = 0; i <= 6; i++) correrCuadro((i * 100) / 6);
    expect(lienzo.g.limpiezas).toBe(4);
    expect(lienzo.trazos.filter((t) => t.segmentos.length === 40)).toHaveLength(4); // bars of 300 px
    video.muted = true;
    const antes = lienzo.g.limpiezas;
    for (let i = 12; i <= 24; i++) correrCuadro((i * 100) / 6);
    expect(lienzo.g.limpiezas - antes).toBe(1);
  });
});
