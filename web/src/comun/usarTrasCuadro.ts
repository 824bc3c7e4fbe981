import { useEffect, useRef, useState } from 'react';
import { siguienteCuadro } from './cuadro';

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
    let vigente = true;
    let tras: ReturnType<typeof setTimeout> | undefined;
    // The frame that shows the change comes first; the value follows once it has been drawn.
    void siguienteCuadro().then(() => {
      if (vigente) tras = setTimeout(() => setMostrado(ultimo.current), 0);
    });
    return () => {
      vigente = false;
      clearTimeout(tras);
    };
    // Again for each value shown while a newer one waits.
  }, [alDia, mostrado]);

  return alDia ? valor : mostrado;
}
