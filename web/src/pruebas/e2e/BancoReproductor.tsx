import { useEffect, useRef, useState } from 'react';
import type { Ajustes } from '../../tipos/ajustes';
import type { Pista } from '../../tipos/catalogo';
import { ajustesLeer } from '../../puente/ajustes';
import { catalogoLocal } from '../../puente/catalogo';
import { TarjetaEcualizador } from '../../ajustes/TarjetaEcualizador';
import { baseLocalObtener, urlPista } from '../../reproductor/medios';
import { MotorAudio } from '../../reproductor/MotorAudio';
import { OndasSonoras } from '../../reproductor/OndasSonoras';
import { cadenasAudio, grafoAudioDe } from '../../reproductor/grafoAudio';
import { NIVEL_MINIMO, degradadoOndas, geometriaOndas, nivelRms, ondasDibujar, rangosBarras } from '../../reproductor/ondas';
import { usarReproductor, type Reproductor } from '../../reproductor/usarReproductor';

interface Registro {
  cobros: { id: string; solicitud: string }[];
  iniciadas: string[];
  cambios: (string | null)[];
  errores: string[];
  rechazarCobro: string | null;
}

declare global {
  interface Window {
    __banco?: unknown;
  }
}

// The player as the jukebox view will host it: one hidden element, addresses from urlPista,
// modes from the stored settings.
export function BancoReproductor() {
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [pistas, setPistas] = useState<Pista[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [medio, setMedio] = useState<HTMLVideoElement | null>(null);
  const [ondasActivas, setOndasActivas] = useState(true);
  const registro = useRef<Registro>({ cobros: [], iniciadas: [], cambios: [], errores: [], rechazarCobro: null });
  // Tracks a test plays from an address of its own (a server that stalls, say), by id.
  const directas = useRef(new Map<string, Pista>());
  const direcciones = useRef(new Map<string, string>());

  useEffect(() => {
    Promise.all([ajustesLeer(), baseLocalObtener(), catalogoLocal(true)])
      .then(([a, , c]) => {
        setAjustes(a);
        setPistas(c.pistas);
      })
      .catch((e: unknown) => setError(String(e)));
  }, []);

  const r = usarReproductor(medio, {
    urlDe: (p) => direcciones.current.get(p.id) ?? urlPista(p, ajustes ?? { servidor: '', token: '' }),
    antesDeReproducir: async (p, solicitud) => {
      registro.current.cobros.push({ id: p.id, solicitud });
      if (registro.current.rechazarCobro) throw registro.current.rechazarCobro;
    },
    alIniciar: (p) => registro.current.iniciadas.push(p.id),
    alCambiar: (p) => registro.current.cambios.push(p ? p.id : null),
    volumen: ajustes?.volumen,
    silenciado: ajustes?.silenciado,
    aleatorio: ajustes?.aleatorio,
    repetir: ajustes?.repetir,
    fundidoSeg: ajustes?.fundidoSeg,
  });

  const ref = useRef<Reproductor>(r);
  ref.current = r;
  const errorActual = r.estado.error;
  useEffect(() => {
    if (errorActual) registro.current.errores.push(errorActual);
  }, [errorActual]);
  useEffect(() => {
    const porId = (id: string) => directas.current.get(id) ?? pistas.find((p) => p.id === id) ?? null;
    window.__banco = {
      listo: !!ajustes && !!medio,
      error,
      pistas: pistas.map((p) => ({ id: p.id, titulo: p.titulo, ruta: p.ruta })),
      registro: registro.current,
      medio,
      estado: () => {
        const e = ref.current.estado;
        return { ...e, cola: e.cola.map((p) => p.id), actual: e.actual?.id ?? null };
      },
      hacer: (op: string, arg?: string | number) => {
        const r = ref.current as unknown as Record<string, (x?: unknown) => unknown>;
        const valor = typeof arg === 'string' ? porId(arg) : arg;
        return r[op](valor) ?? null;
      },
      directa: (id: string, url: string) => {
        directas.current.set(id, { ...pistas[0], id, titulo: id, ruta: `/directa/${id}` });
        direcciones.current.set(id, url);
        return id;
      },
      ondasActivas: setOndasActivas,
      cuadrosDibujados: () => cuadros,
      animacionMinima,
      medirArranque: (id: string) => medirArranque(ref.current, medio, porId(id)),
      medirElementoSolo: medirElementoSolo,
      medirOndas: (n: number, modo: 'dibujo' | 'rasterizado' | 'lectura', reducido = false) =>
        medirOndas(medio, n, modo, reducido),
      cadenas: () =>
        [...cadenasAudio()].map((c) => ({
          bajos: c.bajos.gain.value,
          medios: c.medios.gain.value,
          agudos: c.agudos.gain.value,
          fundido: c.fundido.gain.value,
          estado: (c.contexto as AudioContext).state,
        })),
    };
  }, [ajustes, medio, pistas, error]);

  return (
    <main>
      <MotorAudio alElemento={setMedio} />
      <p id="estado">
        {r.estado.actual?.titulo ?? 'Nada sonando'} {r.estado.error ?? ''}
      </p>
      <div style={{ width: 320, height: 90 }}>
        <OndasSonoras video={medio} sonando={r.estado.sonando} activa={ondasActivas} />
      </div>
      <TarjetaEcualizador />
    </main>
  );
}

// ---- measurements for bench/reproductor ----

// Frames the visualiser drew: it clears its canvas once per frame.
let cuadros = 0;
const limpiar = CanvasRenderingContext2D.prototype.clearRect;
CanvasRenderingContext2D.prototype.clearRect = function (this: CanvasRenderingContext2D, ...args) {
  if (this.canvas.closest('.kv-ondas')) cuadros += 1;
  return limpiar.apply(this, args);
};

const primerAvance = (m: HTMLMediaElement) =>
  new Promise<void>((listo) => {
    const mirar = () => {
      if (m.currentTime > 0) {
        m.removeEventListener('timeupdate', mirar);
        listo();
      }
    };
    m.addEventListener('timeupdate', mirar);
  });

// From the player's start of a track to its first time update past 0, in ms.
async function medirArranque(r: Reproductor, medio: HTMLMediaElement | null, pista: Pista | null): Promise<number> {
  if (!medio || !pista) throw new Error('sin medio o sin pista');
  const avance = primerAvance(medio);
  const t = performance.now();
  if (!r.tocar(pista)) throw new Error('el reproductor está ocupado');
  await avance;
  return performance.now() - t;
}

// The same for a bare media element outside the player and the audio graph.
let suelto: HTMLVideoElement | null = null;
async function medirElementoSolo(url: string): Promise<number> {
  if (!suelto) {
    suelto = document.createElement('video');
    suelto.crossOrigin = 'anonymous';
    suelto.playsInline = true;
    suelto.className = 'kv-motor-audio';
    document.body.appendChild(suelto);
  }
  const m = suelto;
  m.pause();
  const avance = primerAvance(m);
  const t = performance.now();
  m.src = url;
  m.load();
  await m.play();
  await avance;
  const ms = performance.now() - t;
  m.pause();
  return ms;
}

// The cheapest animation there is, for comparison: a 4 px square changing colour at the
// visualiser's 30 frames a second.
let pararAnimacion: (() => void) | null = null;
function animacionMinima(activa: boolean): void {
  pararAnimacion?.();
  pararAnimacion = null;
  if (!activa) return;
  const el = document.body.appendChild(document.createElement('div'));
  el.style.cssText = 'position:fixed;left:0;top:0;width:4px;height:4px';
  let viva = true;
  let ultimo = -Infinity;
  let n = 0;
  const cuadro = (t: number) => {
    if (!viva) return;
    requestAnimationFrame(cuadro);
    if (t - ultimo < 1000 / 30 - 4) return;
    ultimo = t;
    n += 1;
    cuadros += 1;
    el.style.background = n % 2 ? '#58cfff' : '#ff7bce';
  };
  requestAnimationFrame(cuadro);
  pararAnimacion = () => {
    viva = false;
    el.remove();
  };
}

// The visualiser's work for n frames on a 320 x 90 canvas with the live analyser: reading the
// analyser and drawing ('dibujo'); the same with every frame rasterised by reading one pixel
// back ('rasterizado'); and that read-back alone on a cleared canvas ('lectura').
function medirOndas(medio: HTMLMediaElement | null, n: number, modo: 'dibujo' | 'rasterizado' | 'lectura', reducido: boolean) {
  const grafo = medio ? grafoAudioDe(medio) : null;
  const a = grafo?.analizador;
  if (!grafo || !a) throw new Error('sin grafo');
  const lienzo = document.createElement('canvas');
  lienzo.width = 320;
  lienzo.height = 90;
  document.body.appendChild(lienzo);
  const g = lienzo.getContext('2d')!;
  const geom = geometriaOndas(320, 90, 'tarjeta');
  const rangos = rangosBarras(geom.barras, grafo.contexto.sampleRate, a.fftSize, a.frequencyBinCount);
  const degradado = degradadoOndas(g, geom);
  const frecuencias = new Uint8Array(a.frequencyBinCount);
  const forma = new Uint8Array(a.fftSize);
  let conSonido = 0;
  const t = performance.now();
  for (let i = 0; i < n; i++) {
    if (modo === 'lectura') {
      g.clearRect(0, 0, 1, 1);
      g.getImageData(0, 0, 1, 1);
      continue;
    }
    a.getByteFrequencyData(frecuencias);
    a.getByteTimeDomainData(forma);
    ondasDibujar(g, { geom, reducido, vivo: true, frecuencias, forma, rangos, degradado });
    if (modo === 'rasterizado') g.getImageData(0, 0, 1, 1);
    if (nivelRms(forma) > NIVEL_MINIMO) conSonido += 1;
  }
  const ms = performance.now() - t;
  lienzo.remove();
  return { msPorCuadro: ms / n, cuadrosConSonido: conSonido };
}
