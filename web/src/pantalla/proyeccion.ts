// The projection channel: the main window tells the external screen what plays and where it
// is; the external screen follows, never answers.
import { emitTo, listen } from '../shell';
import { rutaCodificar } from '../reproductor/medios';
import { fuenteVaciando, posicionOida } from '../reproductor/grafoAudio';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';

export const CANAL_PROYECCION = 'rukcantarel-proyeccion';
export const VENTANA_PANTALLA = 'pantalla';
export const LOGO_PRODUCTO = '/rukcantarel-pro-logo.png';
// How far the external screen may drift from the main window before it seeks.
export const TOLERANCIA_SEGUNDOS = 0.45;

export interface Proyeccion {
  src: string;
  cdg: string;
  titulo: string;
  video: boolean;
  tiempo: number;
  pausado: boolean;
  velocidad: number;
  enviado: number;
  logo: string;
  logoPos: string;
}

type AjustesProyeccion = Pick<Ajustes, 'logoVideo' | 'logoUrl'>;

const finito = (n: unknown, otro: number) => (typeof n === 'number' && Number.isFinite(n) ? n : otro);

// The message as of now, from the latest element, track, settings and media-server base. The
// position is the one heard, so that pictures and karaoke lyrics keep with the sound; the end of a
// track still on its way out of the audio graph still plays.
export function proyeccionConstruir(
  medio: HTMLMediaElement | null,
  pista: Pista | null,
  ajustes: AjustesProyeccion,
  base: string,
  ahora: number = Date.now(),
): Proyeccion {
  const logoPos = ajustes.logoVideo ?? '';
  return {
    src: pista && medio ? medio.currentSrc || medio.getAttribute('src') || '' : '',
    cdg: pista?.cdg && base ? `${base}/${rutaCodificar(pista.cdg)}` : '',
    titulo: pista ? pista.titulo : 'RukCantarel',
    video: pista?.tipo === 'video',
    tiempo: medio ? posicionOida(medio) : 0,
    pausado: medio ? medio.paused && !fuenteVaciando(medio) : true,
    velocidad: medio ? finito(medio.playbackRate, 0) || 1 : 1,
    enviado: ahora,
    logo: logoPos ? ajustes.logoUrl || LOGO_PRODUCTO : '',
    logoPos,
  };
}

export function proyeccionEnviar(mensaje: Proyeccion): Promise<void> {
  return emitTo(VENTANA_PANTALLA, CANAL_PROYECCION, mensaje);
}

const texto = (v: unknown) => (typeof v === 'string' ? v : '');

// Only the main window sends on this channel; still, a malformed payload must not break the page.
export function proyeccionLeer(datos: unknown): Proyeccion | null {
  if (!datos || typeof datos !== 'object') return null;
  const d = datos as Record<string, unknown>;
  return {
    src: texto(d.src),
    cdg: texto(d.cdg),
    titulo: texto(d.titulo),
    video: d.video === true,
    tiempo: Math.max(0, finito(d.tiempo, 0)),
    pausado: d.pausado !== false,
    velocidad: finito(d.velocidad, 0) || 1,
    enviado: finito(d.enviado, 0),
    logo: texto(d.logo),
    logoPos: texto(d.logoPos),
  };
}

// Calls back with every message; answers the function that stops listening. A failure to
// listen goes to `alFallar`.
export function proyeccionEscuchar(alMensaje: (m: Proyeccion) => void, alFallar?: (error: unknown) => void): () => void {
  let vivo = true;
  let parar: (() => void) | null = null;
  listen<unknown>(CANAL_PROYECCION, (e) => {
    const m = vivo ? proyeccionLeer(e.payload) : null;
    if (m) alMensaje(m);
  }).then(
    (fn) => {
      if (vivo) parar = fn;
      else fn();
    },
    (error: unknown) => {
      if (vivo) alFallar?.(error);
    },
  );
  return () => {
    vivo = false;
    parar?.();
  };
}

// Where the main window's element is now: the message's age is credited, up to one second.
export function tiempoEsperado(m: Proyeccion, ahora: number): number {
  if (m.pausado) return m.tiempo;
  const edad = Math.min(1, Math.max(0, (ahora - m.enviado) / 1000));
  return m.tiempo + edad * m.velocidad;
}
