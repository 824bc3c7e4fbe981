import { useEffect, useState } from 'react';
import { EVENTO_ECUALIZADOR, eventoEscuchar } from '../comun/eventos';
import { ecualizadorLeer, ecualizadorLimpiar, type AjustesEcualizador } from './ecualizador';

// The sound of the player's media element goes through one small Web Audio graph:
// three bands, an optional normaliser, make-up gain and the fade the player drives,
// then an analyser for the visualiser, and the element's volume on the way out. The graph
// also tells how far the element's sound has come out of it, which is what is heard.

export interface CadenaAudio {
  contexto: BaseAudioContext;
  bajos: BiquadFilterNode;
  medios: BiquadFilterNode;
  agudos: BiquadFilterNode;
  compresor: DynamicsCompressorNode;
  compensacion: GainNode;
  fundido: GainNode;
}

const CONSTANTE = 0.05;
const CONSTANTE_FUNDIDO = 0.12;

// Every chain ever built: settings and fade reach all of them. A chain whose context was
// closed simply stops answering.
const cadenas = new Set<CadenaAudio>();
let oyenteInstalado = false;

export function cadenasAudio(): ReadonlySet<CadenaAudio> {
  return cadenas;
}

function deslizar(param: AudioParam, valor: number, desde: number, constante: number): void {
  param.setTargetAtTime(valor, desde, constante);
}

export function cadenaAplicar(cadena: CadenaAudio, ajustes: AjustesEcualizador): void {
  try {
    const t = cadena.contexto.currentTime;
    deslizar(cadena.bajos.gain, ajustes.bajos, t, CONSTANTE);
    deslizar(cadena.medios.gain, ajustes.medios, t, CONSTANTE);
    deslizar(cadena.agudos.gain, ajustes.agudos, t, CONSTANTE);
    const n = ajustes.normalizar;
    deslizar(cadena.compresor.threshold, n ? -26 : 0, t, CONSTANTE);
    deslizar(cadena.compresor.knee, n ? 24 : 0, t, CONSTANTE);
    deslizar(cadena.compresor.ratio, n ? 4 : 1, t, CONSTANTE);
    cadena.compresor.attack.value = 0.01;
    cadena.compresor.release.value = 0.25;
    deslizar(cadena.compensacion.gain, n ? 1.5 : 1, t, CONSTANTE);
  } catch {
    // A closed context: nothing to change.
  }
}

function alCambiarEcualizador(detalle: AjustesEcualizador): void {
  const ajustes = ecualizadorLimpiar(detalle);
  for (const c of cadenas) cadenaAplicar(c, ajustes);
}

// Every node of the graph works in stereo whatever the track brings. Left to follow their
// input, the nodes rebuild their per-channel state on the audio thread each time the source
// comes back with another channel count (a mono video after a stereo song, see fuenteSoltar),
// one more chance for that thread to die in a switch. Mono is spread to both sides, as a
// speaker would.
export const CANALES_GRAFO = 2;

export function canalesFijar<T extends AudioNode>(nodo: T): T {
  nodo.channelCount = CANALES_GRAFO;
  nodo.channelCountMode = 'explicit';
  nodo.channelInterpretation = 'speakers';
  return nodo;
}

function filtro(ctx: BaseAudioContext, tipo: BiquadFilterType, frecuencia: number, q?: number): BiquadFilterNode {
  const f = canalesFijar(ctx.createBiquadFilter());
  f.type = tipo;
  f.frequency.value = frecuencia;
  if (q !== undefined) f.Q.value = q;
  return f;
}

export function cadenaAudioCrear(ctx: BaseAudioContext, fuente: AudioNode): CadenaAudio {
  const cadena: CadenaAudio = {
    contexto: ctx,
    bajos: filtro(ctx, 'lowshelf', 110),
    medios: filtro(ctx, 'peaking', 1500, 0.9),
    agudos: filtro(ctx, 'highshelf', 6000),
    compresor: canalesFijar(ctx.createDynamicsCompressor()),
    compensacion: canalesFijar(ctx.createGain()),
    fundido: canalesFijar(ctx.createGain()),
  };
  fuente.connect(cadena.bajos);
  cadena.bajos.connect(cadena.medios);
  cadena.medios.connect(cadena.agudos);
  cadena.agudos.connect(cadena.compresor);
  cadena.compresor.connect(cadena.compensacion);
  cadena.compensacion.connect(cadena.fundido);
  cadenaAplicar(cadena, ecualizadorLeer());
  cadenas.add(cadena);
  if (!oyenteInstalado) {
    oyenteInstalado = true;
    eventoEscuchar(EVENTO_ECUALIZADOR, alCambiarEcualizador);
  }
  return cadena;
}

// Glides every chain's fade gain to the level (0 to 1).
export function fundidoAplicar(nivel: number): void {
  const n = Number.isFinite(nivel) ? Math.min(1, Math.max(0, nivel)) : 1;
  for (const c of cadenas) {
    try {
      deslizar(c.fundido.gain, n, c.contexto.currentTime, CONSTANTE_FUNDIDO);
    } catch {
      // closed context
    }
  }
}

// ---- the graph of one media element ----

export interface GrafoAudio {
  contexto: AudioContext;
  fuente: MediaElementAudioSourceNode | null;
  analizador: AnalyserNode | null;
}

const grafos = new WeakMap<HTMLMediaElement, GrafoAudio>();
// Where the analyser listens: the chain's output, or the source when the chain could not be built.
const salidas = new WeakMap<HTMLMediaElement, AudioNode>();
// Where the source goes in: the chain's first node, else the volume stage, else the output.
const entradas = new WeakMap<HTMLMediaElement, AudioNode>();
const fuentesSueltas = new WeakSet<object>();
const interesados = new WeakMap<HTMLMediaElement, Set<(g: GrafoAudio) => void>>();

function claseContexto(): typeof AudioContext | null {
  const w = window as Window & { webkitAudioContext?: typeof AudioContext };
  return window.AudioContext ?? w.webkitAudioContext ?? null;
}

// The audio thread pulls the element's source while it is connected. When the element loads
// a track with another channel count than the last (a mono video or song, then a stereo one),
// the web view rebuilds the source's format under it, and a pull in the middle of that aborts
// the page's web process; the graph's own channel count plays no part. So the source is
// unplugged before the element loads another track and plugged back once that one plays.
// The audio thread applies a disconnect only at the start of a later render quantum, and a
// loaded machine may leave it unscheduled for a while: the answer settles once the context's
// clock has moved a few quanta past the disconnect (or at once when the context does not run,
// or after a second at most), and only then may the element load.
const QUANTO = 128;
const QUANTOS_SOLTAR = 3;
const SOLTAR_PASO_MS = 5;
export const SOLTAR_ESPERA_MAXIMA_MS = 1000;

function hiloAudioAlDia(ctx: BaseAudioContext): Promise<void> {
  if (ctx.state !== 'running') return Promise.resolve();
  const meta = ctx.currentTime + (QUANTOS_SOLTAR * QUANTO) / ctx.sampleRate;
  const limite = Date.now() + SOLTAR_ESPERA_MAXIMA_MS;
  return new Promise((listo) => {
    const mirar = () => {
      if (ctx.state !== 'running' || ctx.currentTime >= meta || Date.now() >= limite) listo();
      else setTimeout(mirar, SOLTAR_PASO_MS);
    };
    mirar();
  });
}

export function fuenteSoltar(medio: object): Promise<void> {
  const g = grafos.get(medio as HTMLMediaElement);
  if (!g?.fuente || fuentesSueltas.has(medio)) return Promise.resolve();
  // what came out until now counts as heard; from here on nothing comes out
  const oido = oidoAlDia(medio, g);
  fuentesSueltas.add(medio);
  oido.reloj = null;
  try {
    g.fuente.disconnect();
  } catch {
    // a closed context: nothing pulls it any more
    return Promise.resolve();
  }
  return hiloAudioAlDia(g.contexto);
}

function fuenteVolver(medio: HTMLMediaElement, g: GrafoAudio): void {
  if (!g.fuente || !fuentesSueltas.has(medio) || grafos.get(medio) !== g) return;
  fuentesSueltas.delete(medio);
  try {
    g.fuente.connect(entradas.get(medio) ?? g.contexto.destination);
    if (g.analizador && salidas.get(medio) === g.fuente) g.fuente.connect(g.analizador);
  } catch {
    // a closed context
  }
  // the sound waiting in the web view starts coming out now
  oidoAlDia(medio, g);
}

// Plugs back the source of an ended element whose last sound the player held (a pause while
// it came out), so that the rest comes out; answers once its context runs again (or will not).
export async function fuenteEnchufar(medio: object): Promise<void> {
  const g = grafos.get(medio as HTMLMediaElement);
  if (!g) return;
  reposoCancelar(g);
  fuenteVolver(medio as HTMLMediaElement, g);
  if (g.contexto.state === 'running' || g.contexto.state === 'closed') return;
  try {
    await g.contexto.resume();
  } catch {
    // refused: what is left will not be heard, and the queue goes on
  }
  // it comes out from now on
  if (grafos.get(medio as HTMLMediaElement) === g) oidoAlDia(medio, g);
}

// ---- what of the element's sound has been heard ----

// The web view hands the element's sound to its source node through a buffer that it fills
// ahead: on a load or a seek about a second goes in before anything comes out, and the
// element's position (and its end) already counts all of it. The graph keeps its own count of
// the position that has come out: it moves on with the audio clock while the source is plugged
// in and its context runs, never past what the element handed over (its position), starts
// again at 0 with each load and at the place of each seek (the buffer is emptied). A pause
// stops the handing over, not the coming out: the buffer plays on, as it is heard.
interface Oido {
  posicion: number;
  // the audio clock when the count was last brought up to date while the sound came out
  reloj: number | null;
}

const oidos = new WeakMap<object, Oido>();

function posicionElemento(medio: object): number {
  const t = (medio as { currentTime?: unknown }).currentTime;
  return typeof t === 'number' && Number.isFinite(t) && t > 0 ? t : 0;
}

function fluye(medio: object, g: GrafoAudio): boolean {
  return !!g.fuente && !fuentesSueltas.has(medio) && g.contexto.state === 'running';
}

function oidoAlDia(medio: object, g: GrafoAudio): Oido {
  const ahora = g.contexto.currentTime;
  let o = oidos.get(medio);
  if (!o) {
    // a graph built while the element played: its own sound was heard up to here
    o = { posicion: posicionElemento(medio), reloj: null };
    oidos.set(medio, o);
  } else if (o.reloj !== null) {
    o.posicion += Math.max(0, ahora - o.reloj);
  }
  o.posicion = Math.min(o.posicion, posicionElemento(medio));
  o.reloj = fluye(medio, g) ? ahora : null;
  return o;
}

function oidoDesde(medio: object, g: GrafoAudio, posicion: number): void {
  const o = oidoAlDia(medio, g);
  o.posicion = posicion;
}

// What lies between the graph and the speakers, as far as the context tells it.
function latenciaSalida(ctx: BaseAudioContext): number {
  const c = ctx as BaseAudioContext & { baseLatency?: number; outputLatency?: number };
  const s = (c.baseLatency ?? 0) + (c.outputLatency ?? 0);
  return Number.isFinite(s) && s > 0 ? s : 0;
}

// The element's position as it is heard: through its graph, the position that has come out of
// it less what the context says lies after it; without a graph (or with a closed one), the
// element's own position. Never below 0.
export function posicionOida(medio: object): number {
  const g = grafos.get(medio as HTMLMediaElement);
  if (!g?.fuente || g.contexto.state === 'closed') return posicionElemento(medio);
  try {
    return Math.max(0, oidoAlDia(medio, g).posicion - latenciaSalida(g.contexto));
  } catch {
    return posicionElemento(medio);
  }
}

// An ended element has handed its source all of its sound, and up to a second of it is still
// on its way out; loading the next track drops it. `fuenteVaciar` answers once it has come out:
// the count above has reached the element's end and the graph's output has been silent for a
// little while (a song that ends in silence ends here; a pause inside its last second, shorter
// than the count, does not), or at once when the graph does not run, or after the limit, so a
// stuck graph never holds the queue. It ends early too when the source is unplugged (the next
// track's start, or a pause of the player). Meanwhile the context does not rest.
export const VACIADO_MAXIMO_MS = 3000;
const VACIADO_PASO_MS = 20;
// -80 dB of full scale: below any sound that matters, above rounding noise
const SILENCIO = 1e-4;
const SILENCIO_SEGUNDOS = 0.05;
const VACIADO_HOLGURA_SEGUNDOS = 0.1;

const vaciandose = new WeakSet<object>();

export function fuenteVaciando(medio: object): boolean {
  return vaciandose.has(medio);
}

function callada(a: AnalyserNode, muestras: Float32Array<ArrayBuffer>): boolean {
  a.getFloatTimeDomainData(muestras);
  for (let i = 0; i < muestras.length; i++) if (Math.abs(muestras[i]) >= SILENCIO) return false;
  return true;
}

export function fuenteVaciar(elemento: object): Promise<void> {
  const medio = elemento as HTMLMediaElement;
  const g = grafos.get(medio);
  const a = g?.analizador;
  if (!g?.fuente || !a || fuentesSueltas.has(medio) || g.contexto.state !== 'running') return Promise.resolve();
  vaciandose.add(medio);
  reposoCancelar(g);
  const limite = Date.now() + VACIADO_MAXIMO_MS;
  const muestras = new Float32Array(a.fftSize);
  let silencioDesde: number | null = null;
  return new Promise((listo) => {
    const fin = () => {
      vaciandose.delete(medio);
      if (grafos.get(medio) === g && !sonando(medio)) reposoProgramar(medio, g);
      listo();
    };
    const mirar = () => {
      try {
        if (grafos.get(medio) !== g || fuentesSueltas.has(medio) || g.contexto.state === 'closed') {
          fin();
          return;
        }
        const falta = posicionElemento(medio) - oidoAlDia(medio, g).posicion;
        const ahora = g.contexto.currentTime;
        if (!callada(a, muestras)) silencioDesde = null;
        else silencioDesde ??= ahora;
        const calla = silencioDesde !== null && ahora - silencioDesde >= SILENCIO_SEGUNDOS;
        if ((calla && falta <= VACIADO_HOLGURA_SEGUNDOS) || Date.now() >= limite) {
          fin();
          return;
        }
      } catch {
        // a graph that cannot be read holds nothing up
        fin();
        return;
      }
      setTimeout(mirar, VACIADO_PASO_MS);
    };
    mirar();
  });
}

// Once an element has a source node the web view plays none of its sound directly: all that
// is heard is the graph's output, and into the source the sound comes at full level whatever
// the element's volume or mute. So the graph's last stage applies them, as the element would
// (linear, as its direct sound follows its volume), gliding so that a step makes no click.
function volumenDe(medio: HTMLMediaElement): number {
  const v = medio.volume;
  return medio.muted || !Number.isFinite(v) ? 0 : Math.min(1, Math.max(0, v));
}

function volumenCrear(medio: HTMLMediaElement, ctx: AudioContext): GainNode | null {
  let nodo: GainNode;
  try {
    nodo = canalesFijar(ctx.createGain());
    // the first samples already at the element's level, never a burst at full level
    nodo.gain.value = volumenDe(medio);
  } catch {
    return null;
  }
  medio.addEventListener('volumechange', () => {
    try {
      deslizar(nodo.gain, volumenDe(medio), ctx.currentTime, CONSTANTE);
    } catch {
      // a closed context
    }
  });
  return nodo;
}

// A running context renders silence on the audio threads even with nothing to play: a good
// part of a core on a machine without sound hardware to pace it. The context is suspended once
// its element has not played for a little while (so a track change or a skip keeps the output
// open) and resumed as soon as the element plays again.
export const REPOSO_MS = 2000;
const reposos = new WeakMap<GrafoAudio, ReturnType<typeof setTimeout>>();
// Contexts that ran once: a gesture may stop starting them while their element is silent.
const arrancados = new WeakSet<GrafoAudio>();

function sonando(medio: HTMLMediaElement): boolean {
  return !medio.paused && !medio.ended && !medio.error;
}

function reposoCancelar(g: GrafoAudio): void {
  const t = reposos.get(g);
  if (t === undefined) return;
  clearTimeout(t);
  reposos.delete(g);
}

function reposoProgramar(medio: HTMLMediaElement, g: GrafoAudio): void {
  reposoCancelar(g);
  reposos.set(
    g,
    setTimeout(() => {
      reposos.delete(g);
      if (grafos.get(medio) !== g || sonando(medio) || vaciandose.has(medio) || g.contexto.state !== 'running') return;
      g.contexto.suspend().catch(() => {});
    }, REPOSO_MS),
  );
}

function despertar(medio: HTMLMediaElement, g: GrafoAudio): void {
  reposoCancelar(g);
  // Also while a suspend is still on its way: the resume comes after it.
  if (grafos.get(medio) !== g || g.contexto.state === 'closed') return;
  g.contexto.resume().catch(() => {
    // refused without a gesture: the next press tries again, as the element plays
  });
}

function completar(medio: HTMLMediaElement, g: GrafoAudio): void {
  // Every key press asks for the graph: a whole one has nothing new to tell, and telling it
  // again would draw the whole jukebox once more before the key's own change.
  if (g.fuente && g.analizador) return;
  if (!g.fuente) {
    const fuente = g.contexto.createMediaElementSource(medio);
    g.fuente = fuente;
    const volumen = volumenCrear(medio, g.contexto);
    const fin = volumen ?? g.contexto.destination;
    if (volumen) volumen.connect(g.contexto.destination);
    let salida: AudioNode;
    try {
      const cadena = cadenaAudioCrear(g.contexto, fuente);
      entradas.set(medio, cadena.bajos);
      salida = cadena.fundido;
    } catch {
      fuente.disconnect();
      entradas.set(medio, fin);
      salida = fuente;
    }
    salidas.set(medio, salida);
    salida.connect(fin);
    medio.addEventListener('playing', () => fuenteVolver(medio, g));
    // a new source, or a seek, empties the web view's buffer: what comes out next is from there
    medio.addEventListener('loadstart', () => oidoDesde(medio, g, 0));
    medio.addEventListener('seeking', () => oidoDesde(medio, g, posicionElemento(medio)));
    for (const tipo of ['play', 'playing']) medio.addEventListener(tipo, () => despertar(medio, g));
    for (const tipo of ['pause', 'ended', 'emptied', 'error']) {
      medio.addEventListener(tipo, () => reposoProgramar(medio, g));
    }
  }
  if (!g.analizador) {
    const a = canalesFijar(g.contexto.createAnalyser());
    a.fftSize = 2048;
    a.smoothingTimeConstant = 0.76;
    const desde = salidas.get(medio) ?? g.fuente;
    // an unplugged source gets its analyser back when it is plugged in again
    if (!(desde === g.fuente && fuentesSueltas.has(medio))) desde.connect(a);
    g.analizador = a;
  }
  for (const avisar of interesados.get(medio) ?? []) avisar(g);
}

// Builds what is missing of the element's graph. Safe to call any number of times: the
// element can be given a source node only once, and the steps after the wait run together.
export async function grafoAudioConstruir(medio: HTMLMediaElement): Promise<GrafoAudio | null> {
  if (!medio.isConnected) return null;
  let g = grafos.get(medio);
  if (!g) {
    const Contexto = claseContexto();
    if (!Contexto) return null;
    try {
      g = { contexto: new Contexto(), fuente: null, analizador: null };
    } catch {
      return null;
    }
    grafos.set(medio, g);
  }
  if (g.contexto.state !== 'running' && (sonando(medio) || !arrancados.has(g))) {
    try {
      await g.contexto.resume();
    } catch {
      // a refused resume is tried again on the next gesture
    }
  }
  if (grafos.get(medio) !== g || g.contexto.state === 'closed') return null;
  if (g.contexto.state === 'running') arrancados.add(g);
  completar(medio, g);
  if (!sonando(medio) && g.contexto.state === 'running' && !reposos.has(g)) reposoProgramar(medio, g);
  return g;
}

// The web view mutes an element by itself (its muted turns true, and no script set it) when a
// media-element source is made for it once it holds media: loaded, sought or playing. The mute
// stays for every later track. On a page that starts playing with no key pressed, the graph
// would come only with the element's play event: too late for a start that loads and seeks
// first, as the page that comes back after losing its web process resumes its track. So the
// player has the graph built before the element loads; a context that does not run within
// the limit leaves this start to play without it.
export const GRAFO_ESPERA_MAXIMA_MS = 2000;

export async function grafoAntesDeCargar(medio: object): Promise<void> {
  if (!(medio instanceof HTMLMediaElement) || grafos.get(medio)?.fuente) return;
  let plazo: ReturnType<typeof setTimeout> | undefined;
  const limite = new Promise<void>((listo) => {
    plazo = setTimeout(listo, GRAFO_ESPERA_MAXIMA_MS);
  });
  // a graph that cannot be built leaves the element to play directly
  await Promise.race([grafoAudioConstruir(medio).catch(() => null), limite]);
  clearTimeout(plazo);
}

export function grafoAudioDe(medio: HTMLMediaElement): GrafoAudio | null {
  return grafos.get(medio) ?? null;
}

function soltar(medio: HTMLMediaElement): void {
  const g = grafos.get(medio);
  if (!g) return;
  reposoCancelar(g);
  grafos.delete(medio);
  salidas.delete(medio);
  entradas.delete(medio);
  fuentesSueltas.delete(medio);
  try {
    g.fuente?.disconnect();
    g.analizador?.disconnect();
  } catch {
    // already gone
  }
  g.contexto.close().catch(() => {});
}

// The element's graph once it runs, else null. Building is tried on every pointer or key
// press (before other handlers see it), on the element's play event, and when the page
// becomes visible while it plays.
export function usarGrafoAudio(medio: HTMLMediaElement | null): GrafoAudio | null {
  const [grafo, setGrafo] = useState<GrafoAudio | null>(null);

  useEffect(() => {
    if (!medio) {
      setGrafo(null);
      return;
    }
    const publicar = (g: GrafoAudio) => setGrafo({ ...g });
    let avisos = interesados.get(medio);
    if (!avisos) interesados.set(medio, (avisos = new Set()));
    avisos.add(publicar);
    const previo = grafos.get(medio);
    setGrafo(previo && previo.fuente ? { ...previo } : null);

    const intentar = () => {
      void grafoAudioConstruir(medio);
    };
    const alVolver = () => {
      if (document.visibilityState === 'visible' && !medio.paused) intentar();
    };
    window.addEventListener('pointerdown', intentar, true);
    window.addEventListener('keydown', intentar, true);
    medio.addEventListener('play', intentar);
    document.addEventListener('visibilitychange', alVolver);
    return () => {
      avisos.delete(publicar);
      window.removeEventListener('pointerdown', intentar, true);
      window.removeEventListener('keydown', intentar, true);
      medio.removeEventListener('play', intentar);
      document.removeEventListener('visibilitychange', alVolver);
      // An element that stays keeps its graph: it can be given a source only once.
      setTimeout(() => {
        if (!medio.isConnected) soltar(medio);
      }, 0);
    };
  }, [medio]);

  return grafo;
}
