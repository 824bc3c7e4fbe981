import { useEffect } from 'react';
import type { ArchivoApartado, Teclado } from '../tipos/ajustes';
import { avisoConAceptar } from '../teclado/atajo';
import { nombreTecla, teclasAsignadas } from '../teclado/teclas';
import { textoPedidosSinGuardar } from '../cobro/pedidos';
import { textoMonedasSinGuardar } from '../cobro/senalMonedero';

// What the operator reads about a file the program could not use at start: what was lost
// for this run and where the old file is now, or why it cannot be saved.
export function textoArchivoApartado(a: ArchivoApartado): string {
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

// One key per entry: a file that cannot be saved has no copy.
export const claveArchivoApartado = (a: ArchivoApartado) => `${a.archivo}\u0000${a.copia}`;

// The notice on the first screen after a start that kept a damaged file aside. The root
// view shows it once, until the operator closes it: with a click, or with the jukebox's accept
// key, so a cabinet with no pointer can leave it too.
export function AvisoArchivosApartados({
  lista,
  teclado,
  onCerrar,
}: {
  lista: readonly ArchivoApartado[];
  teclado: Teclado;
  onCerrar: () => void;
}) {
  useEffect(() => avisoConAceptar(onCerrar), [onCerrar]);
  const tecla = teclasAsignadas(teclado).aceptar;
  return (
    <div className="kv-aviso-archivos-apartados" role="alert">
      <i className="bi bi-exclamation-triangle-fill" aria-hidden="true" />
      <div>
        <strong>{tituloArchivosApartados(lista)}</strong>
        {lista.map((a) => (
          <p key={claveArchivoApartado(a)}>{textoArchivoApartado(a)}</p>
        ))}
      </div>
      <button type="button" onClick={onCerrar}>
        Entendido
        {tecla && <kbd aria-hidden="true">{nombreTecla(tecla)}</kbd>}
      </button>
    </div>
  );
}
