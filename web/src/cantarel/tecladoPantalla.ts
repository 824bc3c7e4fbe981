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
// `maximo` units and the caret lands after what was inserted.
export function teclaEscribir(
  texto: string,
  seleccion: Seleccion,
  insertado: string,
  borrar: boolean,
  maximo = MAX_BUSQUEDA,
): Escritura {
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
  if (resultado.length > maximo) {
    let corte = maximo;
    if (esAlta(resultado.charCodeAt(corte - 1))) corte -= 1;
    resultado = resultado.slice(0, corte);
  }
  return { texto: resultado, caret: Math.min(inicio + nuevo.length, resultado.length) };
}

// What a drawn search field holds: its text and the selection (a caret when both ends meet).
export interface EstadoCampo {
  texto: string;
  seleccion: Seleccion;
}

export interface PulsacionCampo {
  key: string;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

// Before the caret (-1) or after it (1), a whole character: two units outside the basic plane.
function paso(texto: string, en: number, sentido: 1 | -1): number {
  if (sentido < 0) {
    if (en <= 0) return 0;
    return en > 1 && esBaja(texto.charCodeAt(en - 1)) && esAlta(texto.charCodeAt(en - 2)) ? en - 2 : en - 1;
  }
  if (en >= texto.length) return texto.length;
  return esAlta(texto.charCodeAt(en)) && esBaja(texto.charCodeAt(en + 1)) ? en + 2 : en + 1;
}

const caretEn = (texto: string, en: number): EstadoCampo => ({ texto, seleccion: { inicio: en, fin: en } });

// A physical key in the drawn field: the field after it, or null when the key is not the
// field's (Enter, Escape, Tab, up and down, shortcuts). Nothing composes here: a dead key is
// dropped and the letter after it comes alone, which the search, blind to accents, matches
// the same.
export function teclaEnCampo(campo: EstadoCampo, e: PulsacionCampo, maximo = MAX_BUSQUEDA): EstadoCampo | null {
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  const { texto, seleccion } = campo;
  const inicio = Math.max(0, Math.min(texto.length, Math.min(seleccion.inicio, seleccion.fin)));
  const fin = Math.max(0, Math.min(texto.length, Math.max(seleccion.inicio, seleccion.fin)));
  const escrito = (r: Escritura) => caretEn(r.texto, r.caret);
  switch (e.key) {
    case 'Backspace':
      return escrito(teclaEscribir(texto, seleccion, '', true, maximo));
    case 'Delete':
      if (inicio === fin && fin === texto.length) return campo;
      return escrito(teclaEscribir(texto, { inicio, fin: inicio === fin ? paso(texto, fin, 1) : fin }, '', true, maximo));
    case 'ArrowLeft':
      return caretEn(texto, inicio === fin ? paso(texto, inicio, -1) : inicio);
    case 'ArrowRight':
      return caretEn(texto, inicio === fin ? paso(texto, fin, 1) : fin);
    case 'Home':
      return caretEn(texto, 0);
    case 'End':
      return caretEn(texto, texto.length);
    case 'Dead':
      return campo;
  }
  // A printable key names the one character it types; named keys are longer.
  if ([...e.key].length !== 1 || e.key < ' ' || e.key === '\u007f') return null;
  return escrito(teclaEscribir(texto, seleccion, e.key, false, maximo));
}
