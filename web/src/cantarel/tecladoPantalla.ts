// The search dialog's on-screen keyboard: its keys and how a key press edits the text
// around the caret. Guests have no physical keyboard, so this is how every search is typed.

export const MAX_BUSQUEDA = 200;

export const TECLAS_LETRAS: readonly string[] = [
  ...'ABCDEFGHIJKLMN',
  'Ñ',
  ...'OPQRSTUVWXYZ',
  'Á', 'É', 'Í', 'Ó', 'Ú', 'Ü',
];

export const TECLAS_SIMBOLOS: readonly string[] = [...'1234567890', '-', '.', ',', '&', '!', '?', '(', ')'];

export interface Seleccion {
  inicio: number;
  fin: number;
}

export interface Escritura {
  texto: string;
  caret: number;
}

const esAlta = (c: number) => c >= 0xd800 && c <= 0xdbff;
const esBaja = (c: number) => c >= 0xdc00 && c <= 0xdfff;

// The text after a key: `insertado` replaces the selection, or a deletion removes the
// selection or, when it is empty, the character before the caret. The result keeps at most
// MAX_BUSQUEDA units and the caret lands after what was inserted.
export function teclaEscribir(texto: string, seleccion: Seleccion, insertado: string, borrar: boolean): Escritura {
  const largo = texto.length;
  const a = Math.max(0, Math.min(largo, Math.min(seleccion.inicio, seleccion.fin)));
  let inicio = a;
  const fin = Math.max(0, Math.min(largo, Math.max(seleccion.inicio, seleccion.fin)));
  if (borrar && inicio === fin && inicio > 0) {
    inicio -= 1;
    // A character outside the basic plane is two units; both go.
    if (inicio > 0 && esBaja(texto.charCodeAt(inicio)) && esAlta(texto.charCodeAt(inicio - 1))) inicio -= 1;
  }
  const nuevo = borrar ? '' : insertado;
  let resultado = texto.slice(0, inicio) + nuevo + texto.slice(fin);
  if (resultado.length > MAX_BUSQUEDA) {
    let corte = MAX_BUSQUEDA;
    if (esAlta(resultado.charCodeAt(corte - 1))) corte -= 1;
    resultado = resultado.slice(0, corte);
  }
  return { texto: resultado, caret: Math.min(inicio + nuevo.length, resultado.length) };
}
