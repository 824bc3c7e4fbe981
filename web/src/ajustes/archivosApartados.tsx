import { useEffect, useState, type ReactNode } from 'react';
import type { ArchivoApartado, Teclado } from '../tipos/ajustes';
import type { VueltaPrograma } from '../tipos/sistema';
import type { Retomada } from '../reproductor/motor';
import { Nombre } from '../comun/Nombre';
import { avisoConAceptar } from '../teclado/atajo';
import { nombreTecla, teclasAsignadas } from '../teclado/teclas';
import { textoPedidosSinGuardar } from '../cobro/pedidos';
import { textoMonedasSinGuardar } from '../cobro/senalMonedero';

// What the operator reads about a file the program could not use at start: what was lost
// for this run and where the old file is now (and that only the newest copies of each file are
// kept), or why it cannot be saved.
export function textoArchivoApartado(a: ArchivoApartado): string {
  const texto = textoDelArchivo(a);
  if (!a.copia || !a.copias) return texto;
  const copias = a.copias === 1 ? 'la copia más reciente' : `las ${a.copias} copias más recientes`;
  return `${texto}. RukCantarel guarda sólo ${copias} de cada archivo apartado.`;
}

function textoDelArchivo(a: ArchivoApartado): string {
  if (!a.copia && a.error) {
    if (a.archivo === 'pedidos.json') return textoPedidosSinGuardar(a.error);
    if (a.archivo === 'monedas.json') return textoMonedasSinGuardar(a.error);
    return `No se puede guardar ${a.archivo} (${a.error}).`;
  }
  if (a.archivo === 'ajustes.json') {
    return `No se pudo leer tu archivo de ajustes y RukCantarel empezó con los ajustes de fábrica. El archivo anterior se guardó en ${a.copia}`;
  }
  if (a.archivo === 'equipo.json') {
    return `No se pudo leer el archivo de identidad del equipo y RukCantarel creó uno nuevo. El archivo anterior se guardó en ${a.copia}`;
  }
  if (a.archivo === 'pedidos.json') {
    return `No se pudo leer la lista de pedidos de los clientes ya tocados: alguno podría volver a sonar, pero no se cobrará otra vez. El archivo anterior se guardó en ${a.copia}`;
  }
  if (a.archivo === 'monedas.json') {
    return `No se pudo leer entera la lista de monedas que esperaban contarse: las que se leyeron bien se contarán; si falta alguna en el saldo, está anotada en el archivo anterior, que se guardó en ${a.copia}`;
  }
  if (a.archivo === 'descargas.json') {
    return `No se pudo leer la lista de canciones descargadas: siguen en el equipo, pero ya no aparecen en la lista. El archivo anterior se guardó en ${a.copia}`;
  }
  return `No se pudo leer ${a.archivo}. El archivo anterior se guardó en ${a.copia}`;
}

export function tituloArchivosApartados(lista: readonly ArchivoApartado[]): string {
  if (lista.some((a) => !a.copia)) {
    return lista.length === 1 ? 'Un archivo no se puede guardar' : 'Hay archivos dañados o que no se pueden guardar';
  }
  return lista.length === 1 ? 'Se apartó un archivo dañado' : 'Se apartaron archivos dañados';
}

// What the operator reads when the program closed by a fault and opened again by itself: what
// came back as it was (the player's queue too, when it took it up: `retomada`, with `enCola`
// songs in it), what did not, and what to do when it keeps happening.
// Whether the song went on where it was is said once the player got it there: until then (and
// for a paused song) only that the queue is back.
export const TITULO_VUELTA = 'La rockola se cerró por un fallo y se volvió a abrir sola';
const GUARDADO = 'Las monedas guardadas, los pedidos pagados y los ajustes';
function TextosVuelta({ v, retomada, enCola }: { v: VueltaPrograma; retomada: Retomada | null; enCola: number }) {
  let lo: ReactNode;
  if (!retomada) lo = `${GUARDADO} siguen como estaban; la cola de canciones empezó vacía.`;
  else if (enCola === 0) lo = `${GUARDADO} siguen como estaban.`;
  else if (retomada.tipo === 'siguio') {
    lo = `${GUARDADO} siguen como estaban, y también la cola de canciones: la música siguió donde iba.`;
  } else if (retomada.tipo === 'reinicio') {
    lo = `${GUARDADO} siguen como estaban, y también la cola de canciones; la canción que sonaba no pudo seguir donde iba y empezó de nuevo.`;
  } else if (retomada.tipo === 'salto') {
    lo = (
      <>
        {GUARDADO} siguen como estaban, y también la cola de canciones; se saltó «<Nombre texto={retomada.titulo} />»
        por si era la causa.
      </>
    );
  } else lo = `${GUARDADO} siguen como estaban, y también la cola de canciones.`;
  return (
    <>
      <p>{lo}</p>
      {v.recientes >= 2 && (
        <p>{`Pasó ${v.recientes} veces en los últimos ${v.minutos} minutos: si vuelve a pasar, reinicia el equipo.`}</p>
      )}
    </>
  );
}

// One key per entry: a file that cannot be saved has no copy.
export const claveArchivoApartado = (a: ArchivoApartado) => `${a.archivo}\u0000${a.copia}`;

// The notice on the first screen after a start that kept a damaged file aside, or that came
// back by itself from a fault (`vuelta`). The root view shows it once, until the operator
// closes it: with a click, or with the jukebox's accept key, so a cabinet with no pointer can
// leave it too. On the jukebox (`enRockola`) it is a strip of the jukebox's own below its
// header, in the jukebox's type, so it covers none of the guest's controls; elsewhere it lies
// over the top of the screen.
export function AvisoArchivosApartados({
  lista,
  vuelta = null,
  retomada = null,
  enCola: enColaAhora = 0,
  teclado,
  enRockola = false,
  onCerrar,
}: {
  lista: readonly ArchivoApartado[];
  vuelta?: VueltaPrograma | null;
  retomada?: Retomada | null;
  enCola?: number;
  teclado: Teclado;
  enRockola?: boolean;
  onCerrar: () => void;
}) {
  useEffect(() => avisoConAceptar(onCerrar), [onCerrar]);
  // What came back is said as it was when the notice appeared, not as guests change the queue.
  const [enCola] = useState(enColaAhora);
  const tecla = teclasAsignadas(teclado).aceptar;
  return (
    <div
      className={`kv-aviso-archivos-apartados ${enRockola ? 'kv-aviso-inicio' : 'kv-aviso-flotante'}`}
      role="alert"
    >
      <i className="bi bi-exclamation-triangle-fill" aria-hidden="true" />
      <div>
        {vuelta && (
          <>
            <strong>{TITULO_VUELTA}</strong>
            <TextosVuelta v={vuelta} retomada={retomada} enCola={enCola} />
          </>
        )}
        {lista.length > 0 && (
          <>
            <strong>{tituloArchivosApartados(lista)}</strong>
            {lista.map((a) => (
              <p key={claveArchivoApartado(a)}>{textoArchivoApartado(a)}</p>
            ))}
          </>
        )}
      </div>
      <button type="button" onClick={onCerrar}>
        Entendido
        {tecla && <kbd aria-hidden="true">{nombreTecla(tecla)}</kbd>}
      </button>
    </div>
  );
}
