import { useCallback, useEffect, useRef, useState } from 'react';
import { ventanaActual } from '../shell';
import { Nombre } from '../comun/Nombre';
import { DecodificadorCdg, CDG_ALTO, CDG_ANCHO } from './cdg';
import {
  proyeccionEscuchar,
  tiempoEsperado,
  TOLERANCIA_SEGUNDOS,
  type Proyeccion,
} from './proyeccion';
import './salida.css';

export const TEXTO_ERROR_PISTA = 'No se pudo cargar esta pista en la pantalla externa.';
export const TEXTO_ERROR_PLAY = 'No se pudo reproducir el video en esta pantalla.';
export const TEXTO_ERROR_KARAOKE = 'No se pudo cargar el karaoke.';
const POSICIONES_LOGO = new Set(['sup-der', 'sup-izq', 'inf-der', 'inf-izq']);
const CON_METADATOS = 1; // HTMLMediaElement.HAVE_METADATA

// The page of the window "pantalla": a muted copy of what the main window plays, kept in step
// from the projection messages, and the karaoke graphics drawn over the audio's time.
export function SalidaVideo() {
  const video = useRef<HTMLVideoElement>(null);
  const lienzo = useRef<HTMLCanvasElement>(null);
  const ultimo = useRef<Proyeccion | null>(null);
  const [mensaje, setMensaje] = useState<Proyeccion | null>(null);
  const [error, setError] = useState('');

  const sincronizar = useCallback(() => {
    const v = video.current;
    const m = ultimo.current;
    if (!v || !m || !m.src || !v.getAttribute('src') || v.readyState < CON_METADATOS) return;
    const esperado = tiempoEsperado(m, Date.now());
    if (Math.abs(v.currentTime - esperado) > TOLERANCIA_SEGUNDOS) v.currentTime = esperado;
    if (v.playbackRate !== m.velocidad) v.playbackRate = m.velocidad;
    if (m.pausado) {
      if (!v.paused) v.pause();
    } else if (v.paused && !v.ended) {
      v.play().catch((e: unknown) => {
        // A newer load or pause interrupting this play is not a failure.
        if ((e as { name?: string })?.name !== 'AbortError') setError(TEXTO_ERROR_PLAY);
      });
    }
  }, []);

  useEffect(() => {
    const v = video.current;
    if (v) v.muted = true;
    return proyeccionEscuchar(
      (nuevo) => {
        const previo = ultimo.current?.src ?? '';
        if (nuevo.src !== previo && v) {
          setError('');
          if (nuevo.src) {
            v.src = nuevo.src;
            v.load();
          } else {
            v.pause();
            v.removeAttribute('src');
            v.load();
          }
        }
        ultimo.current = nuevo;
        setMensaje(nuevo);
        sincronizar();
      },
      (e) => setError(String(e)),
    );
  }, [sincronizar]);

  useEffect(() => {
    const alTecla = (e: KeyboardEvent) => {
      if (e.key === 'Escape') ventanaActual().cerrar().catch(() => {});
    };
    window.addEventListener('keydown', alTecla);
    return () => window.removeEventListener('keydown', alTecla);
  }, []);

  const cdg = mensaje?.cdg ?? '';
  useEffect(() => {
    const contexto = lienzo.current?.getContext('2d') ?? null;
    contexto?.clearRect(0, 0, CDG_ANCHO, CDG_ALTO);
    if (!cdg) return;
    let vivo = true;
    let cuadro = 0;
    const cancelar = new AbortController();
    (async () => {
      const r = await fetch(cdg, { signal: cancelar.signal });
      if (!r.ok) throw new Error(TEXTO_ERROR_KARAOKE);
      const decodificador = new DecodificadorCdg(await r.arrayBuffer());
      if (!vivo) return;
      const imagen = decodificador.imageData as ImageData;
      // Only the part of the picture that changed is copied.
      const pintar = () => {
        const z = decodificador.zona;
        contexto?.putImageData(imagen, 0, 0, z.x, z.y, z.ancho, z.alto);
      };
      const paso = () => {
        if (!vivo) return;
        if (decodificador.dibujar(video.current?.currentTime ?? 0)) pintar();
        cuadro = requestAnimationFrame(paso);
      };
      pintar();
      paso();
    })().catch((e: unknown) => {
      if (vivo) setError(String(e));
    });
    return () => {
      vivo = false;
      cancelar.abort();
      cancelAnimationFrame(cuadro);
    };
  }, [cdg]);

  const conVideo = !!mensaje?.video && !cdg;
  const conKaraoke = !!cdg;
  const espera = error !== '' || (!conVideo && !conKaraoke);
  const alErrorVideo = () => {
    if (video.current?.error && video.current.getAttribute('src')) setError(TEXTO_ERROR_PISTA);
  };

  return (
    <main className="salida-video" data-ranura="pantalla">
      <video
        ref={video}
        className={`salida-medio${conVideo ? '' : ' oculto'}`}
        muted
        playsInline
        preload="auto"
        onLoadedMetadata={sincronizar}
        onError={alErrorVideo}
      />
      <canvas
        ref={lienzo}
        className={`salida-karaoke${conKaraoke ? '' : ' oculto'}`}
        width={CDG_ANCHO}
        height={CDG_ALTO}
      />
      {mensaje && (conVideo || conKaraoke) && <LogoSalida logo={mensaje.logo} posicion={mensaje.logoPos} />}
      {espera && (
        <div className="salida-espera capa-centrada">
          <i className="bi bi-vinyl" aria-hidden="true" />
          <h1>{error || (mensaje?.titulo ? <Nombre texto={mensaje.titulo} /> : 'RukCantarel')}</h1>
          <p>
            {error
              ? 'La cantarel sigue disponible en la pantalla principal.'
              : 'El video aparecerá aquí al reproducir una canción con video o karaoke.'}
          </p>
        </div>
      )}
    </main>
  );
}

function LogoSalida({ logo, posicion }: { logo: string; posicion: string }) {
  const [fallido, setFallido] = useState('');
  if (!logo || !POSICIONES_LOGO.has(posicion) || fallido === logo) return null;
  return <img className={`salida-logo ${posicion}`} src={logo} alt="" onError={() => setFallido(logo)} />;
}
