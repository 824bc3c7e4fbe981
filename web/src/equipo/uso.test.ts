import { reproductorPublicar } from '../reproductor/reproductorPagina';
import { contarReproduccion, metricasDeUso, usoIniciar } from './uso';

let parar: () => void;
let retirar: () => void;
let sonando: boolean;
let enCola: number;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  sonando = false;
  enCola = 0;
  retirar = reproductorPublicar({ sonando: () => sonando, enCola: () => enCola });
  parar = usoIniciar();
});

afterEach(() => {
  parar();
  retirar();
  vi.useRealTimers();
});

describe('métricas de uso', () => {
  it('sólo cuenta el tiempo sonando, y una ventana dormida diez minutos suma a lo más 30 s', () => {
    const antes = metricasDeUso('servidor').segundos;
    vi.advanceTimersByTime(5000);
    expect(metricasDeUso('servidor').segundos).toBe(antes);
    sonando = true;
    vi.advanceTimersByTime(5000);
    expect(metricasDeUso('servidor').segundos).toBe(antes + 5);
    // The clock jumps ten minutes with no tick in between (a suspended PC).
    vi.setSystemTime(Date.now() + 600_000);
    vi.advanceTimersByTime(1000);
    expect(metricasDeUso('servidor').segundos).toBe(antes + 5 + 30);
    expect(metricasDeUso('servidor').sonando).toBe(true);
  });

  it('clics, errores, promesas sin atender y reproducciones; la cola del reproductor', () => {
    const antes = metricasDeUso('local');
    window.dispatchEvent(new MouseEvent('click'));
    window.dispatchEvent(new Event('error'));
    window.dispatchEvent(new Event('unhandledrejection'));
    contarReproduccion();
    enCola = 7;
    const despues = metricasDeUso('local');
    expect(despues).toMatchObject({
      interacciones: antes.interacciones + 1,
      errores: antes.errores + 2,
      reproducciones: antes.reproducciones + 1,
      cola: 7,
      fuente: 'local',
    });
    expect(antes.cola).toBe(0);
    expect(metricasDeUso('otra').fuente).toBe('servidor');
    // Without a player: nothing plays, nothing queued.
    retirar();
    expect(metricasDeUso('local')).toMatchObject({ cola: 0, sonando: false });
  });
});
