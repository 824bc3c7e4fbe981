import { act, renderHook } from '@testing-library/react';
import { ecualizadorGuardar, ecualizadorLeer } from './ecualizador';
import {
  GRAFO_ESPERA_MAXIMA_MS,
  REPOSO_MS,
  SOLTAR_ESPERA_MAXIMA_MS,
  VACIADO_MAXIMO_MS,
  cadenaAudioCrear,
  cadenasAudio,
  fuenteEnchufar,
  fuenteSoltar,
  fuenteVaciar,
  fundidoAplicar,
  grafoAntesDeCargar,
  grafoAudioConstruir,
  grafoAudioDe,
  posicionOida,
  usarGrafoAudio,
} from './grafoAudio';
import { EVENTO_ECUALIZADOR, eventoEscuchar } from '../comun/eventos';
import { proyeccionConstruir } from '../pantalla/proyeccion';
import { pistaDePrueba } from '../pruebas/pistas';

// ---- a small Web Audio stand-in: parameters jump to their target, nodes record links ----
class ParamFalso {
  objetivos: [number, number, number][] = [];
  constructor(public value: number) {}
  setTargetAtTime(v: number, desde: number, constante: number) {
    this.objetivos.push([v, desde, constante]);
    this.value = v;
  }
}
const param = (v: number) => new ParamFalso(v);

class NodoFalso {
  conexiones: NodoFalso[] = [];
  constructor(public nombre: string) {}
  connect(n: NodoFalso) {
    this.conexiones.push(n);
    return n;
  }
  disconnect() {
    this.conexiones = [];
  }
}

class ContextoFalso {
  static creados: ContextoFalso[] = [];
  currentTime = 3;
  sampleRate = 44100;
  state: AudioContextState = 'suspended';
  destination = new NodoFalso('destino');
  fuentes = 0;
  romperCadena = false;
  constructor() {
    ContextoFalso.creados.push(this);
  }
  createBiquadFilter() {
    if (this.romperCadena) throw new Error('sin filtros');
    return Object.assign(new NodoFalso('filtro'), { type: 'lowpass', frequency: param(350), Q: param(1), gain: param(0) });
  }
  createDynamicsCompressor() {
    return Object.assign(new NodoFalso('compresor'), {
      threshold: param(-24), knee: param(30), ratio: param(12), attack: param(0.003), release: param(0.25),
    });
  }
  createGain() {
    return Object.assign(new NodoFalso('ganancia'), { gain: param(1) });
  }
  // what the analysers read: the level of every sample
  nivel = 0;
  createAnalyser() {
    return Object.assign(new NodoFalso('analizador'), {
      fftSize: 2048,
      smoothingTimeConstant: 0.8,
      frequencyBinCount: 1024,
      getFloatTimeDomainData: (a: Float32Array) => a.fill(this.nivel),
    });
  }
  createMediaElementSource() {
    this.fuentes += 1;
    if (this.fuentes > 1) throw new DOMException('ya tiene fuente', 'InvalidStateError');
    return new NodoFalso('fuente');
  }
  suspensiones = 0;
  negarArranque = false;
  resume() {
    if (this.negarArranque) return Promise.reject(new DOMException('sin gesto', 'NotAllowedError'));
    this.state = 'running';
    return Promise.resolve();
  }
  suspend() {
    this.suspensiones += 1;
    this.state = 'suspended';
    return Promise.resolve();
  }
  close() {
    this.state = 'closed';
    return Promise.resolve();
  }
}

type Cadena = ReturnType<typeof cadenaAudioCrear>;
const crear = () => {
  const ctx = new ContextoFalso();
  const fuente = new NodoFalso('fuente');
  return { ctx, fuente, cadena: cadenaAudioCrear(ctx as unknown as AudioContext, fuente as unknown as AudioNode) };
};
const valores = (c: Cadena) => ({
  bajos: c.bajos.gain.value,
  medios: c.medios.gain.value,
  agudos: c.agudos.gain.value,
  umbral: c.compresor.threshold.value,
  rodilla: c.compresor.knee.value,
  razon: c.compresor.ratio.value,
  ataque: c.compresor.attack.value,
  suelta: c.compresor.release.value,
  compensacion: c.compensacion.gain.value,
});

beforeEach(() => {
  localStorage.clear();
  ContextoFalso.creados = [];
  vi.stubGlobal('AudioContext', ContextoFalso);
});

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('ajustes del ecualizador', () => {
  it.each([
    ['sin clave', null, [0, 0, 0, false]],
    ['JSON roto', '{bajos', [0, 0, 0, false]],
    ['un número', '5', [0, 0, 0, false]],
    ['null', 'null', [0, 0, 0, false]],
    ['una lista', '[3, 4]', [0, 0, 0, false]],
    ['fuera de rango, texto y decimal', '{"bajos": 20, "medios": "3", "agudos": 2.6}', [12, 0, 3, false]],
    ['mitades hacia arriba', '{"bajos": -2.5, "medios": 2.5, "agudos": -12.6}', [-2, 3, -12, false]],
    ['normalizar solo con true', '{"normalizar": "true"}', [0, 0, 0, false]],
    ['normalizar true', '{"bajos": 1e400, "normalizar": true}', [0, 0, 0, true]],
  ])('%s', (_, guardado, [bajos, medios, agudos, normalizar]) => {
    if (guardado !== null) localStorage.setItem('ruk-eq', guardado);
    expect(ecualizadorLeer()).toEqual({ bajos, medios, agudos, normalizar });
  });

  it('guardar limita, guarda y avisa aunque el almacenamiento falle', () => {
    const avisos: unknown[] = [];
    const quitar = eventoEscuchar(EVENTO_ECUALIZADOR, (a) => avisos.push(a));
    ecualizadorGuardar({ bajos: 40, medios: -3.4, agudos: 1, normalizar: true });
    expect(JSON.parse(localStorage.getItem('ruk-eq') ?? '')).toEqual({ bajos: 12, medios: -3, agudos: 1, normalizar: true });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('lleno', 'QuotaExceededError');
    });
    ecualizadorGuardar({ bajos: 2, medios: 0, agudos: 0, normalizar: false });
    quitar();
    vi.restoreAllMocks();
    expect(avisos).toEqual([
      { bajos: 12, medios: -3, agudos: 1, normalizar: true },
      { bajos: 2, medios: 0, agudos: 0, normalizar: false },
    ]);
  });
});

describe('cadena de audio', () => {
  it('une fuente → graves → medios → agudos → compresor → compensación → fundido con los valores guardados', () => {
    localStorage.setItem('ruk-eq', JSON.stringify({ bajos: 6, medios: 0, agudos: 1, normalizar: false }));
    const { fuente, cadena } = crear();
    expect(fuente.conexiones).toEqual([cadena.bajos]);
    const orden = [cadena.bajos, cadena.medios, cadena.agudos, cadena.compresor, cadena.compensacion, cadena.fundido];
    for (let i = 0; i + 1 < orden.length; i++) expect((orden[i] as unknown as NodoFalso).conexiones).toEqual([orden[i + 1]]);
    expect([cadena.bajos.type, cadena.bajos.frequency.value]).toEqual(['lowshelf', 110]);
    expect([cadena.medios.type, cadena.medios.frequency.value, cadena.medios.Q.value]).toEqual(['peaking', 1500, 0.9]);
    expect([cadena.agudos.type, cadena.agudos.frequency.value]).toEqual(['highshelf', 6000]);
    expect(valores(cadena)).toMatchObject({ bajos: 6, medios: 0, agudos: 1, umbral: 0, razon: 1, compensacion: 1 });
    // glides from the chain's own time
    expect((cadena.bajos.gain as unknown as ParamFalso).objetivos.at(-1)).toEqual([6, 3, 0.05]);
  });

  it('normalizar cambia el compresor y la compensación en todas las cadenas; una cerrada no estorba', () => {
    const a = crear().cadena;
    const rota = crear().cadena;
    const b = crear().cadena;
    vi.spyOn(rota.bajos.gain, 'setTargetAtTime').mockImplementation(() => {
      throw new DOMException('cerrado', 'InvalidStateError');
    });
    ecualizadorGuardar({ bajos: -2, medios: 4, agudos: 2, normalizar: true });
    const esperado = { bajos: -2, medios: 4, agudos: 2, umbral: -26, rodilla: 24, razon: 4, ataque: 0.01, suelta: 0.25, compensacion: 1.5 };
    expect(valores(a)).toEqual(esperado);
    expect(valores(b)).toEqual(esperado);
    ecualizadorGuardar({ bajos: 0, medios: 0, agudos: 0, normalizar: false });
    expect(valores(b)).toMatchObject({ umbral: 0, rodilla: 0, razon: 1, compensacion: 1 });
    expect(cadenasAudio().has(rota)).toBe(true);
  });

  it.each([
    [0.4, 0.4],
    [-1, 0],
    [2, 1],
    [NaN, 1],
  ])('fundidoAplicar(%s) lleva el fundido a %s con constante 0.12', (nivel, esperado) => {
    const { cadena } = crear();
    fundidoAplicar(nivel);
    expect((cadena.fundido.gain as unknown as ParamFalso).objetivos.at(-1)).toEqual([esperado, 3, 0.12]);
  });
});

describe('grafo del elemento', () => {
  const elemento = () => document.body.appendChild(document.createElement('video'));

  it('se arma una sola vez aunque se pida dos veces seguidas', async () => {
    const v = elemento();
    const [g1, g2] = await Promise.all([grafoAudioConstruir(v), grafoAudioConstruir(v)]);
    expect(g1).toBe(g2);
    const ctx = ContextoFalso.creados[0];
    expect(ContextoFalso.creados).toHaveLength(1);
    expect(ctx.fuentes).toBe(1);
    expect(ctx.state).toBe('running');
    expect(g1?.analizador).toMatchObject({ fftSize: 2048, smoothingTimeConstant: 0.76 });
    const cadena = [...cadenasAudio()].at(-1)!;
    const salida = cadena.fundido as unknown as NodoFalso;
    // the analyser listens before the element's volume, which is the last stage
    const volumen = salida.conexiones[0];
    expect(salida.conexiones).toEqual([volumen, g1?.analizador]);
    expect(volumen.conexiones).toEqual([ctx.destination]);
    // every node after the source works in stereo whatever the track brings, so a track
    // with another channel count never rebuilds them on the audio thread
    const { bajos, medios, agudos, compresor, compensacion, fundido } = cadena;
    for (const nodo of [bajos, medios, agudos, compresor, compensacion, fundido, volumen, g1!.analizador!]) {
      expect(nodo).toMatchObject({ channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'speakers' });
    }
  });

  // A track with another channel count rebuilds the source's format in the web view: the
  // audio thread must not pull the source meanwhile, or the page's web process aborts.
  it.each([
    ['con cadena', false],
    ['sin cadena', true],
  ])('la fuente se desenchufa antes de otra carga y vuelve al sonar (%s)', async (_, sinCadena) => {
    if (sinCadena) {
      vi.stubGlobal('AudioContext', class extends ContextoFalso {
        romperCadena = true;
      });
    }
    const v = elemento();
    const g = await grafoAudioConstruir(v);
    const fuente = g?.fuente as unknown as NodoFalso;
    const conectada = [...fuente.conexiones];
    expect(conectada).toHaveLength(sinCadena ? 2 : 1);
    void fuenteSoltar(v);
    void fuenteSoltar(v);
    expect(fuente.conexiones).toEqual([]);
    v.dispatchEvent(new Event('playing'));
    expect(fuente.conexiones).toEqual(conectada);
    // playing again (after a pause) changes nothing
    v.dispatchEvent(new Event('playing'));
    expect(fuente.conexiones).toEqual(conectada);
    // an element without a graph yet has nothing to unplug
    expect(() => fuenteSoltar(elemento())).not.toThrow();
  });

  // The audio thread applies a disconnect only at a later render quantum: until its clock has
  // moved past a few, it may still pull the source, and the element must not load yet.
  it('soltar la fuente contesta cuando el reloj del audio pasó unos cuantos cuantos, o al segundo, o al instante parado', async () => {
    vi.useFakeTimers();
    try {
      const v = elemento();
      await grafoAudioConstruir(v);
      const ctx = ContextoFalso.creados[0];
      const soltar = () => {
        const r = { listo: false };
        void fuenteSoltar(v).then(() => {
          r.listo = true;
        });
        return r;
      };
      const pasar = (ms: number) => vi.advanceTimersByTimeAsync(ms);

      let r = soltar();
      await pasar(100);
      expect(r.listo).toBe(false);
      ctx.currentTime += 0.005; // under three quanta of 128 frames at 44.1 kHz
      await pasar(10);
      expect(r.listo).toBe(false);
      ctx.currentTime += 0.005;
      await pasar(10);
      expect(r.listo).toBe(true);
      // already unplugged: nothing to wait for
      r = soltar();
      await pasar(0);
      expect(r.listo).toBe(true);

      // an audio thread that never runs holds the load a second at most
      v.dispatchEvent(new Event('playing'));
      r = soltar();
      await pasar(SOLTAR_ESPERA_MAXIMA_MS - 50);
      expect(r.listo).toBe(false);
      await pasar(100);
      expect(r.listo).toBe(true);

      // a context that does not run pulls nothing
      v.dispatchEvent(new Event('playing'));
      ctx.state = 'suspended';
      r = soltar();
      await pasar(0);
      expect(r.listo).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('sin cadena la fuente va directa a la salida; sin AudioContext o fuera del documento no hay grafo', async () => {
    vi.stubGlobal('AudioContext', class extends ContextoFalso {
      romperCadena = true;
    });
    const v = elemento();
    const g = await grafoAudioConstruir(v);
    const fuente = g?.fuente as unknown as NodoFalso;
    const [volumen] = fuente.conexiones;
    expect(fuente.conexiones).toEqual([volumen, g?.analizador]);
    expect([volumen.nombre, volumen.conexiones]).toEqual(['ganancia', [ContextoFalso.creados[0].destination]]);
    expect(await grafoAudioConstruir(document.createElement('video'))).toBeNull();
    vi.stubGlobal('AudioContext', undefined);
    expect(await grafoAudioConstruir(elemento())).toBeNull();
  });

  // Into the source the web view sends the element's sound at full level whatever its volume
  // or mute, and plays nothing of it directly: the graph's way out applies both.
  describe('volumen del elemento', () => {
    // the node after the chain's output, or after the source when there is no chain
    const volumenDelGrafo = (v: HTMLMediaElement, sinCadena: boolean) => {
      const desde = sinCadena ? grafoAudioDe(v)!.fuente : [...cadenasAudio()].at(-1)!.fundido;
      return (desde as unknown as NodoFalso).conexiones[0] as NodoFalso & { gain: ParamFalso };
    };

    it.each([
      ['con cadena', false],
      ['sin cadena', true],
    ])('arranca al nivel del elemento y lo sigue, en 0 mientras está silenciado (%s)', async (_, sinCadena) => {
      if (sinCadena) {
        vi.stubGlobal('AudioContext', class extends ContextoFalso {
          romperCadena = true;
        });
      }
      const v = elemento();
      v.volume = 0.3;
      v.muted = true;
      await grafoAudioConstruir(v);
      const ganancia = volumenDelGrafo(v, sinCadena).gain;
      // set at once: the first samples never go out at full level
      expect([ganancia.value, ganancia.objetivos]).toEqual([0, []]);
      const pasos: [string, () => void, number][] = [
        ['sin silencio', () => (v.muted = false), 0.3],
        ['más volumen', () => (v.volume = 0.8), 0.8],
        ['volumen 0', () => (v.volume = 0), 0],
        ['volumen de vuelta', () => (v.volume = 0.25), 0.25],
        ['silenciado', () => (v.muted = true), 0],
        ['volumen mientras está silenciado', () => (v.volume = 1), 0],
        ['sin silencio otra vez', () => (v.muted = false), 1],
      ];
      for (const [que, cambiar, nivel] of pasos) {
        cambiar();
        expect(ganancia.objetivos.at(-1), que).toEqual([nivel, 3, 0.05]);
      }
    });
  });

  it('sin pulsar nada no hay grafo; la primera pulsación lo arma y al irse el elemento se cierra', async () => {
    const v = elemento();
    const { result, unmount } = renderHook(() => usarGrafoAudio(v));
    expect(result.current).toBeNull();
    expect(ContextoFalso.creados).toHaveLength(0);
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
      window.dispatchEvent(new Event('pointerdown'));
    });
    expect(result.current?.analizador).toBeTruthy();
    expect(ContextoFalso.creados).toHaveLength(1);
    expect(ContextoFalso.creados[0].fuentes).toBe(1);
    // later presses find it whole: the users are not told (nor drawn) again
    const armado = result.current;
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown' }));
    });
    expect(result.current).toBe(armado);
    // a second user of the same element sees the graph at once
    const otro = renderHook(() => usarGrafoAudio(v));
    expect(otro.result.current?.contexto).toBe(result.current?.contexto);
    otro.unmount();
    v.remove();
    unmount();
    await act(() => new Promise((r) => setTimeout(r, 0)));
    expect(ContextoFalso.creados[0].state).toBe('closed');
  });

  // A source made for an element that already holds media gets it muted by the web view: the
  // player asks for the graph before the element loads.
  describe('antes de cargar', () => {
    it('arma una vez el grafo del elemento que no lo tiene; lo que no es un elemento no tiene grafo', async () => {
      const v = elemento();
      await grafoAntesDeCargar(v);
      expect(grafoAudioDe(v)?.fuente).toBeTruthy();
      await grafoAntesDeCargar(v);
      await grafoAntesDeCargar(new EventTarget());
      expect(ContextoFalso.creados.map((c) => c.fuentes)).toEqual([1]);
    });

    it.each([
      [
        'un contexto que no arranca la detiene hasta el plazo',
        class extends ContextoFalso {
          resume() {
            return new Promise<void>(() => {});
          }
        },
        GRAFO_ESPERA_MAXIMA_MS,
      ],
      [
        'una fuente que no se puede hacer no la detiene',
        class extends ContextoFalso {
          createMediaElementSource(): NodoFalso {
            throw new DOMException('ya tiene fuente', 'InvalidStateError');
          }
        },
        0,
      ],
    ])('la carga sigue sin grafo: %s', async (_, Contexto, espera) => {
      vi.useFakeTimers();
      try {
        vi.stubGlobal('AudioContext', Contexto);
        let listo = false;
        void grafoAntesDeCargar(elemento()).then(() => {
          listo = true;
        });
        await vi.advanceTimersByTimeAsync(Math.max(0, espera - 50));
        expect(listo).toBe(espera === 0);
        await vi.advanceTimersByTimeAsync(100);
        expect(listo).toBe(true);
      } finally {
        vi.useRealTimers();
      }
    });
  });

  // A running context renders silence on its own threads: it rests while its element is silent.
  describe('reposo del contexto', () => {
    const fijar = (v: HTMLMediaElement, estado: { paused?: boolean; ended?: boolean }) => {
      for (const [k, valor] of Object.entries(estado)) Object.defineProperty(v, k, { value: valor, configurable: true });
    };
    const sonar = (v: HTMLMediaElement) => {
      fijar(v, { paused: false, ended: false });
      v.dispatchEvent(new Event('play'));
      v.dispatchEvent(new Event('playing'));
    };
    const pasar = (ms: number) => vi.advanceTimersByTimeAsync(ms);
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it.each([
      ['pausa', { paused: true }, 'pause'],
      ['fin', { paused: true, ended: true }, 'ended'],
      ['sin fuente', { paused: true }, 'emptied'],
    ])('se suspende tras %s y vuelve a andar al sonar', async (_, estado, evento) => {
      const v = elemento();
      const g = await grafoAudioConstruir(v);
      const ctx = ContextoFalso.creados[0];
      sonar(v);
      await pasar(REPOSO_MS * 3);
      expect(ctx.suspensiones).toBe(0);
      fijar(v, estado);
      v.dispatchEvent(new Event(evento));
      await pasar(REPOSO_MS - 100);
      expect(ctx.state).toBe('running');
      await pasar(200);
      expect([ctx.state, ctx.suspensiones]).toEqual(['suspended', 1]);
      sonar(v);
      await pasar(0);
      expect(ctx.state).toBe('running');
      // the chain and analyser are the same ones, still joined
      expect(grafoAudioDe(v)).toBe(g);
      expect((g?.fuente as unknown as NodoFalso).conexiones).toHaveLength(1);
    });

    it('nunca se suspende mientras suena: ni al cambiar de pista ni con un fundido en curso', async () => {
      const v = elemento();
      await grafoAudioConstruir(v);
      const ctx = ContextoFalso.creados[0];
      sonar(v);
      // fading out to the end of a track
      fundidoAplicar(0.1);
      await pasar(REPOSO_MS * 2);
      // the track ends and the next one starts at once
      fijar(v, { paused: true, ended: true });
      v.dispatchEvent(new Event('ended'));
      v.dispatchEvent(new Event('emptied'));
      await pasar(REPOSO_MS / 2);
      sonar(v);
      await pasar(REPOSO_MS * 2);
      // a pause event that came late, with the element already playing again
      v.dispatchEvent(new Event('pause'));
      await pasar(REPOSO_MS * 2);
      expect([ctx.state, ctx.suspensiones]).toEqual(['running', 0]);
    });

    it('la primera pulsación lo arranca y lo deja reposar; las siguientes no lo despiertan sin música', async () => {
      const v = elemento();
      renderHook(() => usarGrafoAudio(v));
      const pulsar = () => act(async () => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown' }));
      });
      await pulsar();
      const ctx = ContextoFalso.creados[0];
      expect(ctx.state).toBe('running');
      await pasar(REPOSO_MS);
      expect(ctx.state).toBe('suspended');
      for (let i = 0; i < 5; i++) await pulsar();
      expect(ctx.state).toBe('suspended');
      // playing wakes it through the element's play event
      sonar(v);
      await pasar(0);
      expect([ctx.state, ctx.suspensiones]).toEqual(['running', 1]);
    });

    it('un arranque negado sin gesto se intenta otra vez en la siguiente pulsación', async () => {
      const v = elemento();
      renderHook(() => usarGrafoAudio(v));
      const ctx0 = () => ContextoFalso.creados[0];
      fijar(v, { paused: false });
      vi.stubGlobal('AudioContext', class extends ContextoFalso {
        negarArranque = true;
      });
      await act(async () => {
        v.dispatchEvent(new Event('play'));
      });
      expect(ctx0().state).toBe('suspended');
      ctx0().negarArranque = false;
      await act(async () => {
        window.dispatchEvent(new Event('pointerdown'));
      });
      expect(ctx0().state).toBe('running');
      await pasar(REPOSO_MS * 2);
      expect(ctx0().suspensiones).toBe(0);
    });
  });
});

// What the web view does with the sound of an element that has a source node: it hands it over
// into a buffer ahead of what comes out (about a second after a load or a seek), and the
// element's position, its end too, counts what was handed over.
describe('lo que se oye del elemento', () => {
  const pistaVideo = pistaDePrueba('v', { tipo: 'video' });
  const sinLogo = { logoVideo: '', logoUrl: '' } as const;
  const elemento = () => document.body.appendChild(document.createElement('video'));
  const fijar = (v: HTMLMediaElement, estado: { currentTime?: number; paused?: boolean; ended?: boolean }) => {
    for (const [k, valor] of Object.entries(estado)) Object.defineProperty(v, k, { value: valor, configurable: true });
  };
  const evento = (v: HTMLMediaElement, ...nombres: string[]) => {
    for (const n of nombres) v.dispatchEvent(new Event(n));
  };
  // A graph whose element loaded a track and started playing it: its clock at 10 s.
  const sonando = async (latencia = 0) => {
    const v = elemento();
    fijar(v, { currentTime: 0, paused: true, ended: false });
    await grafoAudioConstruir(v);
    const ctx = ContextoFalso.creados[0];
    Object.assign(ctx, { baseLatency: latencia, currentTime: 10, nivel: 0.3 });
    void fuenteSoltar(v);
    evento(v, 'loadstart');
    // the web view fills its buffer while the source is unplugged: nothing of it comes out
    fijar(v, { currentTime: 1.04 });
    ctx.currentTime += 0.5;
    expect(posicionOida(v)).toBe(0);
    fijar(v, { paused: false });
    evento(v, 'play', 'playing');
    return { v, ctx };
  };

  it('va con el reloj del audio desde que la fuente suena, nunca más allá del elemento; una pausa deja salir lo que queda, una búsqueda empieza allí', async () => {
    const { v, ctx } = await sonando(0.02);
    const oido = () => posicionOida(v) + 0.02;
    ctx.currentTime += 3;
    fijar(v, { currentTime: 4.05 });
    expect(oido()).toBeCloseTo(3, 6);
    // paused: nothing more is handed over, what was goes on coming out
    fijar(v, { paused: true });
    evento(v, 'pause');
    ctx.currentTime += 0.6;
    expect(oido()).toBeCloseTo(3.6, 6);
    ctx.currentTime += 5;
    expect(oido()).toBeCloseTo(4.05, 6);
    // played on, nothing is buffered ahead any more
    fijar(v, { paused: false });
    evento(v, 'play', 'playing');
    ctx.currentTime += 1;
    fijar(v, { currentTime: 5.1 });
    expect(oido()).toBeCloseTo(5.05, 6);
    // a seek empties the buffer: the sound comes from there, and the buffer fills again
    fijar(v, { currentTime: 30 });
    evento(v, 'seeking');
    fijar(v, { currentTime: 31.04 });
    ctx.currentTime += 0.25;
    expect(oido()).toBeCloseTo(30.25, 6);
    // a context at rest plays nothing: the count waits for it
    ctx.state = 'suspended';
    expect(oido()).toBeCloseTo(30.25, 6);
    // without a graph the element is heard where it is
    const directo = document.createElement('video');
    fijar(directo, { currentTime: 7.5 });
    expect(posicionOida(directo)).toBe(7.5);
  });

  describe('el final de una pista', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());
    const pasar = (ms: number) => vi.advanceTimersByTimeAsync(ms);

    // The track ends at 12 s with 1.04 s of it still in the buffer.
    const terminada = async () => {
      const r = await sonando();
      r.ctx.currentTime += 10.96;
      fijar(r.v, { currentTime: 12, paused: true, ended: true });
      evento(r.v, 'pause', 'ended');
      const estado = { listo: false };
      void fuenteVaciar(r.v).then(() => {
        estado.listo = true;
      });
      return { ...r, estado };
    };
    // the audio clock moves with the page's timers
    const andar = async (ctx: ContextoFalso, ms: number) => {
      for (let i = 0; i < ms / 10; i++) {
        ctx.currentTime += 0.01;
        await pasar(10);
      }
    };

    it('no se suelta mientras su sonido sigue saliendo; sí una vez que salió todo y la salida calla', async () => {
      const { v, ctx, estado } = await terminada();
      await andar(ctx, 900);
      expect(estado.listo).toBe(false);
      // the external screen follows what is heard, and still plays
      expect(proyeccionConstruir(v, pistaVideo, sinLogo, '', 0)).toMatchObject({ pausado: false });
      expect(proyeccionConstruir(v, pistaVideo, sinLogo, '', 0).tiempo).toBeCloseTo(11.9, 1);
      await andar(ctx, 200);
      expect(estado.listo).toBe(false);
      ctx.nivel = 0;
      await andar(ctx, 100);
      expect(estado.listo).toBe(true);
      expect(posicionOida(v)).toBe(12);
    });

    it('un silencio dentro de su último segundo no la corta; una salida que nunca calla, al plazo', async () => {
      const { ctx, estado } = await terminada();
      ctx.nivel = 0;
      await andar(ctx, 700);
      expect(estado.listo).toBe(false);
      ctx.nivel = 0.3;
      await andar(ctx, VACIADO_MAXIMO_MS - 800);
      expect(estado.listo).toBe(false);
      await andar(ctx, 200);
      expect(estado.listo).toBe(true);
    });

    it('un audio parado no la detiene más que el plazo, y el contexto no reposa mientras sale', async () => {
      const { v, ctx, estado } = await terminada();
      // the audio thread stopped: its clock does not move
      await pasar(REPOSO_MS + 100);
      expect([estado.listo, ctx.suspensiones]).toEqual([false, 0]);
      await pasar(VACIADO_MAXIMO_MS - REPOSO_MS);
      expect(estado.listo).toBe(true);
      await pasar(REPOSO_MS);
      expect(ctx.suspensiones).toBe(1);
      expect(proyeccionConstruir(v, pistaVideo, sinLogo, '', 0)).toMatchObject({ pausado: true });
    });

    it.each([
      ['la fuente se suelta (otra pista, una pausa)', (v: HTMLMediaElement) => void fuenteSoltar(v)],
      ['el contexto se cierra', (_: HTMLMediaElement, ctx: ContextoFalso) => void ctx.close()],
    ])('termina en el acto cuando %s', async (_, accion) => {
      const { v, ctx, estado } = await terminada();
      await andar(ctx, 100);
      accion(v, ctx);
      await andar(ctx, 30);
      expect(estado.listo).toBe(true);
    });

    it('sin nada que la retenga contesta en el acto: sin grafo, contexto parado, fuente suelta', async () => {
      const listos: boolean[] = [];
      const mirar = (v: HTMLMediaElement) =>
        void fuenteVaciar(v).then(() => {
          listos.push(true);
        });
      mirar(elemento());
      const { v, ctx } = await sonando();
      ctx.state = 'suspended';
      mirar(v);
      ctx.state = 'running';
      void fuenteSoltar(v);
      mirar(v);
      await pasar(0);
      expect(listos).toEqual([true, true, true]);
    });

    it('lo retenido por una pausa sale al enchufarla otra vez', async () => {
      const { v, ctx } = await terminada();
      const fuente = grafoAudioDe(v)?.fuente as unknown as NodoFalso;
      await andar(ctx, 300);
      void fuenteSoltar(v);
      expect(fuente.conexiones).toEqual([]);
      const antes = posicionOida(v);
      ctx.state = 'suspended';
      await andar(ctx, 500);
      expect(posicionOida(v)).toBe(antes);
      await fuenteEnchufar(v);
      expect([ctx.state, fuente.conexiones.length]).toEqual(['running', 1]);
      await andar(ctx, 300);
      expect(posicionOida(v)).toBeCloseTo(antes + 0.3, 6);
    });
  });
});

