import { useEffect, useState } from 'react';
import { recuperacionPagina } from '../shell';
import type { Teclado } from '../tipos/ajustes';
import type { Retomada } from '../reproductor/usarReproductor';
import { avisoConAceptar } from '../teclado/atajo';
import { nombreTecla, teclasAsignadas } from '../teclado/teclas';
import { Nombre } from '../comun/Nombre';

// The notice leaves by itself after this long, or at once with the accept key or a click.
export const AVISO_RECUPERACION_MS = 60_000;

// What the player did with the song that played is said as it happened: it went on where it
// was, or it was left behind (it had lost the page, or the window had fallen, each time). How
// often it happened is said when it was more than once.
function TextoRecuperacion({
  recientes,
  minutos,
  retomada,
}: {
  recientes: number;
  minutos: number;
  retomada: Retomada | null;
}) {
  const veces = recientes >= 2 ? `Pasó ${recientes} veces en los últimos ${minutos} minutos. ` : '';
  if (retomada?.tipo === 'siguio') return `${veces}La música siguió donde iba; si vuelve a pasar, reinicia el equipo.`;
  if (retomada?.tipo === 'reinicio') {
    return `${veces}La canción que sonaba no pudo seguir donde iba y empezó de nuevo; si vuelve a pasar, reinicia el equipo.`;
  }
  if (retomada?.tipo === 'salto') {
    return (
      <>
        {veces}Se saltó «<Nombre texto={retomada.titulo} />» por si era la causa; si vuelve a pasar, reinicia el
        equipo.
      </>
    );
  }
  return `${veces}Si vuelve a pasar, reinicia el equipo.`;
}

// When the window's page was lost more than once in a short time and the program brought it
// back each time (waiting longer each time), the jukebox that comes back tells the operator.
// One loss alone is not told, since the music just goes on, unless the player left the song
// behind (it had fallen before, with the page or with the window) or could not take it up where
// it was and started it over: a paid song never goes silently. It is a strip of the jukebox's
// own, below its header in the skin's colours, so it covers nothing a guest needs; the jukebox's
// accept key closes it (and does nothing else) while it shows.
export function AvisoRecuperacion({
  activa,
  teclado,
  retomada,
}: {
  activa: boolean;
  teclado: Teclado;
  retomada: Retomada | null;
}) {
  const [r] = useState(recuperacionPagina);
  const [cerrado, setCerrado] = useState(false);
  const visible = !!r && (r.recientes >= 2 || retomada?.tipo === 'salto' || retomada?.tipo === 'reinicio') && !cerrado;

  useEffect(() => {
    if (!visible) return;
    const t = setTimeout(() => setCerrado(true), AVISO_RECUPERACION_MS);
    return () => clearTimeout(t);
  }, [visible]);

  useEffect(() => {
    if (!visible || !activa) return;
    return avisoConAceptar(() => setCerrado(true));
  }, [visible, activa]);

  if (!r || !visible) return null;
  const tecla = teclasAsignadas(teclado).aceptar;
  return (
    <div className="kv-aviso-recuperacion" role="alert">
      <i className="bi bi-arrow-clockwise" aria-hidden="true" />
      <p>
        <strong>La rockola se cerró sola y se volvió a abrir.</strong>{' '}
        <TextoRecuperacion recientes={r.recientes} minutos={r.minutos} retomada={retomada} />
      </p>
      <button type="button" onClick={() => setCerrado(true)}>
        Entendido
        {tecla && <kbd aria-hidden="true">{nombreTecla(tecla)}</kbd>}
      </button>
    </div>
  );
}
