import { useEffect, useRef, useState } from 'react';

// How long a frame may take before the value goes on without it (ms).
const ESPERA_SIN_CUADRO = 1000;

// A value that reaches the screen one frame after it changes. Without a GPU WebKit paints, in
// one frame, the box around everything that changed in it: a row at one side and a sign at the
// other repaint all that lies between. A part of the screen that follows another (the sign
// under the cover follows the selected row) reads the value through this and is painted in a
// frame of its own. `igual` tells when the shown value still stands for the new one; then the
// new one is answered at once (fresh callbacks, nothing waits).
export function usarTrasCuadro<T>(valor: T, igual: (a: T, b: T) => boolean): T {
  const [mostrado, setMostrado] = useState(valor);
  const ultimo = useRef(valor);
  ultimo.current = valor;
  const alDia = igual(mostrado, valor);
  // What passes at once is what shows while a later value waits (React's update during render:
  // the component runs again before anything is drawn).
  if (alDia && mostrado !== valor) setMostrado(valor);

  useEffect(() => {
    if (alDia) return;
    // The value follows in the second frame from now: the first draws what changed before it.
    // A hidden window draws none; the value then comes after a while all the same.
    let cuadros = 0;
    let id = 0;
    let limite: ReturnType<typeof setTimeout> | undefined;
    const pedir = () => {
      id = requestAnimationFrame(paso);
      limite = setTimeout(paso, ESPERA_SIN_CUADRO);
    };
    const paso = () => {
      cancelAnimationFrame(id);
      clearTimeout(limite);
      cuadros += 1;
      if (cuadros < 2) pedir();
      else setMostrado(ultimo.current);
    };
    pedir();
    return () => {
      cancelAnimationFrame(id);
      clearTimeout(limite);
    };
    // Again for each value shown while a newer one waits.
  }, [alDia, mostrado]);

  return alDia ? valor : mostrado;
}
