import type { MetricasUso } from '../tipos/equipo';
import { musicaSonando, pistasEnCola } from '../reproductor/reproductorPagina';

// Usage figures of this page load that every heartbeat reports. They are never reset while the
// page lives; the listeners and the playing-time timer are installed by `usoIniciar`.

const TICK_MS = 1000;
// A window asleep for minutes (a suspended PC, a stalled page) counts at most this much.
const TOPE_TICK_MS = 30_000;

let reproducciones = 0;
let sonandoMs = 0;
let interacciones = 0;
let errores = 0;
let ultimoTick = Date.now();
let instalado: (() => void) | null = null;

// One started track (the player's alIniciar).
export function contarReproduccion(): void {
  reproducciones += 1;
}

function tick(): void {
  const ahora = Date.now();
  const paso = Math.min(Math.max(0, ahora - ultimoTick), TOPE_TICK_MS);
  ultimoTick = ahora;
  if (musicaSonando()) sonandoMs += paso;
}

const alClic = () => {
  interacciones += 1;
};
const alError = () => {
  errores += 1;
};

// Starts counting clicks, errors and playing time; the answer stops it. Calling it again while it
// runs gives the same stop.
export function usoIniciar(): () => void {
  if (instalado) return instalado;
  ultimoTick = Date.now();
  const reloj = setInterval(tick, TICK_MS);
  // Capture: a click or a failed image load that a screen stops still counts.
  window.addEventListener('click', alClic, true);
  window.addEventListener('error', alError, true);
  window.addEventListener('unhandledrejection', alError);
  const parar = () => {
    clearInterval(reloj);
    window.removeEventListener('click', alClic, true);
    window.removeEventListener('error', alError, true);
    window.removeEventListener('unhandledrejection', alError);
    if (instalado === parar) instalado = null;
  };
  instalado = parar;
  return parar;
}

export function metricasDeUso(fuente: string | undefined): MetricasUso {
  return {
    reproducciones,
    segundos: Math.floor(sonandoMs / 1000),
    interacciones,
    errores,
    cola: pistasEnCola(),
    sonando: musicaSonando(),
    fuente: fuente === 'local' ? 'local' : 'servidor',
    sesionSegundos: Math.floor(performance.now() / 1000),
  };
}
