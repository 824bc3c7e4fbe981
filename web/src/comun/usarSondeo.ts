import { useEffect, useRef } from 'react';

export interface OpcionesSondeo {
  // One run as soon as the poll starts.
  alInicio?: boolean;
  // One extra run this many ms after the start.
  primero?: number;
  // A run every this many ms, counted from the start; runs do not wait for earlier ones.
  cada?: number;
  // Ticks that come while the window is hidden are skipped.
  soloVisible?: boolean;
  // One run each time the network comes back (the window's `online` event).
  alVolverRed?: boolean;
  // One run each time the window is shown again (the document turns visible).
  alVolverVisible?: boolean;
}

// A background poll of the page. It runs while `clave` is not null and starts again whenever
// `clave` changes; `vigente` turns false once this start is over, so a late answer is dropped.
// The task is read on each tick, so it may close over fresh values without restarting the poll.
export function usarSondeo(
  clave: string | null,
  opciones: OpcionesSondeo,
  tarea: (vigente: () => boolean) => void,
): void {
  const refTarea = useRef(tarea);
  refTarea.current = tarea;
  const { alInicio = false, primero, cada, soloVisible = false, alVolverRed = false, alVolverVisible = false } = opciones;

  useEffect(() => {
    if (clave === null) return;
    let vivo = true;
    const vigente = () => vivo;
    const correr = () => refTarea.current(vigente);
    const tick = () => {
      if (soloVisible && document.hidden) return;
      correr();
    };
    const alMostrarse = () => {
      if (!document.hidden) correr();
    };
    const primeraVez = primero === undefined ? undefined : setTimeout(tick, primero);
    const intervalo = cada === undefined ? undefined : setInterval(tick, cada);
    if (alVolverRed) window.addEventListener('online', correr);
    if (alVolverVisible) document.addEventListener('visibilitychange', alMostrarse);
    if (alInicio) correr();
    return () => {
      vivo = false;
      if (primeraVez !== undefined) clearTimeout(primeraVez);
      if (intervalo !== undefined) clearInterval(intervalo);
      if (alVolverRed) window.removeEventListener('online', correr);
      if (alVolverVisible) document.removeEventListener('visibilitychange', alMostrarse);
    };
  }, [clave, alInicio, primero, cada, soloVisible, alVolverRed, alVolverVisible]);
}
