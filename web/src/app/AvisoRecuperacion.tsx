import { useEffect, useState } from 'react';
import { recuperacionPagina } from '../shell';

// The notice stays this long unless the operator closes it first: it lies over the guests'
// screen.
export const AVISO_RECUPERACION_MS = 120_000;

export function textoRecuperacion(recientes: number, minutos: number): string {
  return `Pasó ${recientes} veces en los últimos ${minutos} minutos. La música siguió donde iba; si vuelve a pasar, reinicia el equipo.`;
}

// When the window's page was lost more than once in a short time and the program brought it
// back each time (waiting longer each time), the screen that comes back tells the operator.
// One loss alone is not told: the music just goes on.
export function AvisoRecuperacion({ visible }: { visible: boolean }) {
  const [r] = useState(recuperacionPagina);
  const [cerrado, setCerrado] = useState(false);
  const repetida = !!r && r.recientes >= 2;

  useEffect(() => {
    if (!repetida) return;
    const t = setTimeout(() => setCerrado(true), AVISO_RECUPERACION_MS);
    return () => clearTimeout(t);
  }, [repetida]);

  if (!r || !repetida || cerrado || !visible) return null;
  return (
    <div className="kv-aviso-apartados kv-aviso-recuperacion" role="alert">
      <i className="bi bi-arrow-clockwise" aria-hidden="true" />
      <div>
        <strong>La rockola se cerró sola y se volvió a abrir</strong>
        <p>{textoRecuperacion(r.recientes, r.minutos)}</p>
      </div>
      <button type="button" onClick={() => setCerrado(true)}>
        Entendido
      </button>
    </div>
  );
}
