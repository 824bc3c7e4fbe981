import { useEffect, useRef } from 'react';
import { usarGrafoAudio } from './grafoAudio';
import {
  degradadoOndas,
  geometriaOndas,
  ondasDibujar,
  rangosBarras,
  type GeometriaOndas,
  type VarianteOndas,
} from './ondas';
import './reproductor.css';

export interface PropsOndasSonoras {
  video: HTMLMediaElement | null;
  sonando: boolean;
  activa: boolean;
  variante?: VarianteOndas;
}

const INTERVALO = 1000 / 30;
const INTERVALO_REDUCIDO = 100;
// rAF ticks are not exact: a frame a little early still counts.
const HOLGURA = 4;

function prefiereMenosMovimiento(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

// The sound-wave visualiser of the jukebox screens. It draws only while the music plays and
// the screen is shown, at most 30 frames a second, and never while the page is hidden.
export function OndasSonoras({ video, sonando, activa, variante = 'tarjeta' }: PropsOndasSonoras) {
  const grafo = usarGrafoAudio(video);
  const lienzo = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = lienzo.current;
    if (!sonando || !activa || !canvas) return;
    const g = canvas.getContext('2d');
    if (!g) return;
    const analizador = grafo?.analizador ?? null;
    const contexto = grafo?.contexto ?? null;
    // Made once per graph change, not per frame.
    const frecuencias = new Uint8Array(analizador ? analizador.frequencyBinCount : 0);
    const forma = new Uint8Array(analizador ? analizador.fftSize : 0);
    const reducido = prefiereMenosMovimiento();
    const intervalo = (reducido ? INTERVALO_REDUCIDO : INTERVALO) - HOLGURA;

    let geom: GeometriaOndas | null = null;
    let rangos: Int32Array = new Int32Array(0);
    let degradado: CanvasGradient | string = '#fff';
    let planoDibujado = false;
    const medir = () => {
      const caja = canvas.getBoundingClientRect();
      const dpr = Math.min(2, window.devicePixelRatio || 1);
      canvas.width = Math.round(caja.width * dpr);
      canvas.height = Math.round(caja.height * dpr);
      g.setTransform(dpr, 0, 0, dpr, 0, 0);
      geom = geometriaOndas(caja.width, caja.height, variante);
      rangos = analizador
        ? rangosBarras(geom.barras, contexto?.sampleRate ?? 44100, analizador.fftSize, analizador.frequencyBinCount)
        : new Int32Array(0);
      degradado = degradadoOndas(g, geom);
      planoDibujado = false;
    };
    medir();
    const observador = typeof ResizeObserver === 'function' ? new ResizeObserver(medir) : null;
    observador?.observe(canvas);

    let marco = 0;
    let ultimo = -Infinity;
    const cuadro = (ahora: number) => {
      marco = 0;
      if (document.hidden) return; // the visibility listener starts it again
      marco = requestAnimationFrame(cuadro);
      if (ahora - ultimo < intervalo) return;
      ultimo = ahora;
      if (!geom || geom.ancho <= 0 || geom.alto <= 0) return;
      const vivo =
        !!analizador && contexto?.state === 'running' && !!video && !video.muted && video.volume > 0;
      if (vivo) {
        analizador.getByteFrequencyData(frecuencias);
        analizador.getByteTimeDomainData(forma);
      } else if (planoDibujado) {
        return; // a flat line does not change
      }
      ondasDibujar(g, { geom, reducido, vivo, frecuencias, forma, rangos, degradado });
      planoDibujado = !vivo;
    };
    const alCambiarVisibilidad = () => {
      if (!document.hidden && !marco) marco = requestAnimationFrame(cuadro);
    };
    document.addEventListener('visibilitychange', alCambiarVisibilidad);
    marco = requestAnimationFrame(cuadro);
    return () => {
      if (marco) cancelAnimationFrame(marco);
      observador?.disconnect();
      document.removeEventListener('visibilitychange', alCambiarVisibilidad);
    };
  }, [sonando, activa, grafo, variante, video]);

  return (
    <div
      className={variante === 'pie' ? 'kv-ondas kv-ondas-pie' : 'kv-ondas'}
      hidden={!sonando}
      role="img"
      aria-label="Ondas sonoras de la música"
    >
      {variante === 'tarjeta' && (
        <div className="kv-ondas-leyenda">
          <i className="bi bi-soundwave" aria-hidden="true" /> SONANDO
        </div>
      )}
      <canvas ref={lienzo} />
    </div>
  );
}
