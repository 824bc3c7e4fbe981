import { MAX_BUSQUEDA, TECLAS_LETRAS, TECLAS_SIMBOLOS, teclaEnCampo, teclaEscribir } from './tecladoPantalla';

describe('teclado en pantalla', () => {
  it('tiene 33 letras con Ñ tras la N y las vocales acentuadas, y 18 números y signos', () => {
    expect(TECLAS_LETRAS).toHaveLength(33);
    expect(TECLAS_LETRAS.slice(12, 16)).toEqual(['M', 'N', 'Ñ', 'O']);
    expect(TECLAS_LETRAS.slice(-6)).toEqual(['Á', 'É', 'Í', 'Ó', 'Ú', 'Ü']);
    expect(TECLAS_SIMBOLOS.join(' ')).toBe('1 2 3 4 5 6 7 8 9 0 - . , & ! ? ( )');
  });

  // [texto, inicio, fin, insertado, borrar] → [texto, caret]
  it.each([
    ['al final', 'LUN', 3, 3, 'A', false, 'LUNA', 4],
    ['en medio', 'LNA', 1, 1, 'U', false, 'LUNA', 2],
    ['al principio', 'UNA', 0, 0, 'L', false, 'LUNA', 1],
    ['sobre una selección', 'LA LUNA', 3, 7, 'NOCHE', false, 'LA NOCHE', 8],
    ['selección al revés', 'LA LUNA', 7, 3, 'SOL', false, 'LA SOL', 6],
    ['espacio', 'LA', 2, 2, ' ', false, 'LA ', 3],
    ['borra el anterior', 'LUNA', 4, 4, '', true, 'LUN', 3],
    ['borra en medio', 'LUNA', 2, 2, '', true, 'LNA', 1],
    ['borrar al principio no cambia nada', 'LUNA', 0, 0, '', true, 'LUNA', 0],
    ['borrar en vacío', '', 0, 0, '', true, '', 0],
    ['borra la selección entera', 'LA LUNA', 0, 3, '', true, 'LUNA', 0],
    ['un carácter fuera del plano básico se borra entero', 'A😀', 3, 3, '', true, 'A', 1],
    ['caret fuera del texto se lleva al final', 'SOL', 9, 12, 'O', false, 'SOLO', 4],
    ['caret negativo se lleva al principio', 'SOL', -4, -1, 'X', false, 'XSOL', 1],
  ])('%s', (_caso, texto, inicio, fin, insertado, borrar, esperado, caret) => {
    expect(teclaEscribir(texto, { inicio, fin }, insertado, borrar)).toEqual({ texto: esperado, caret });
  });

  it('nunca pasa de 200 caracteres y el caret queda dentro', () => {
    const lleno = 'A'.repeat(MAX_BUSQUEDA);
    expect(teclaEscribir(lleno, { inicio: 200, fin: 200 }, 'B', false)).toEqual({ texto: lleno, caret: 200 });
    // In the middle the inserted key goes in and the tail is cut.
    const r = teclaEscribir(lleno, { inicio: 5, fin: 5 }, 'B', false);
    expect(r.texto).toHaveLength(200);
    expect(r.texto.slice(0, 7)).toBe('AAAAABA');
    expect(r.caret).toBe(6);
    // A character of two units is never cut in half at the limit.
    const casi = 'A'.repeat(199);
    expect(teclaEscribir(casi, { inicio: 199, fin: 199 }, '😀', false)).toEqual({ texto: casi, caret: 199 });
  });

  // The drawn field's own keys. [texto, inicio, fin, tecla, modificador] → [texto, caret] or
  // null when the key is left to the dialog; '|' marks the caret in the cases' names.
  it.each([
    ['una letra al final', 'LUN', 3, 3, 'a', '', 'LUNa', 4],
    ['una letra con acento o eñe', 'ca', 2, 2, 'ñ', '', 'cañ', 3],
    ['un signo', 'ac', 2, 2, '/', '', 'ac/', 3],
    ['espacio', 'la', 2, 2, ' ', '', 'la ', 3],
    ['sobre la selección', 'sol', 0, 3, 'l', '', 'l', 1],
    ['Backspace', 'luna', 4, 4, 'Backspace', '', 'lun', 3],
    ['Backspace con selección', 'luna', 0, 4, 'Backspace', '', '', 0],
    ['Delete tras el caret', 'luna', 1, 1, 'Delete', '', 'lna', 1],
    ['Delete al final no borra', 'luna', 4, 4, 'Delete', '', 'luna', 4],
    ['Delete un carácter de dos unidades', 'a😀b', 1, 1, 'Delete', '', 'ab', 1],
    ['← mueve el caret', 'luna', 4, 4, 'ArrowLeft', '', 'luna', 3],
    ['← al principio se queda', 'luna', 0, 0, 'ArrowLeft', '', 'luna', 0],
    ['← sobre una selección va a su principio', 'luna', 1, 3, 'ArrowLeft', '', 'luna', 1],
    ['→ sobre una selección va a su final', 'luna', 0, 4, 'ArrowRight', '', 'luna', 4],
    ['→ salta un carácter de dos unidades', '😀b', 0, 0, 'ArrowRight', '', '😀b', 2],
    ['Home', 'luna', 3, 3, 'Home', '', 'luna', 0],
    ['End', 'luna', 1, 1, 'End', '', 'luna', 4],
    ['tecla muerta: nada cambia', 'lun', 3, 3, 'Dead', '', 'lun', 3],
    ['Enter es del diálogo', 'luna', 4, 4, 'Enter', '', null, null],
    ['↓ es del diálogo', 'luna', 4, 4, 'ArrowDown', '', null, null],
    ['Escape es del diálogo', 'luna', 4, 4, 'Escape', '', null, null],
    ['Tab es del diálogo', 'luna', 4, 4, 'Tab', '', null, null],
    ['una tecla de función no escribe', 'luna', 4, 4, 'F5', '', null, null],
    ['Ctrl+letra no escribe', 'luna', 4, 4, 'a', 'ctrlKey', null, null],
    ['Alt+letra no escribe', 'luna', 4, 4, 'a', 'altKey', null, null],
  ])('en el campo: %s', (_caso, texto, inicio, fin, key, modificador, esperado, caret) => {
    const r = teclaEnCampo({ texto, seleccion: { inicio, fin } }, { key, [modificador]: !!modificador });
    expect(r).toEqual(esperado === null ? null : { texto: esperado, seleccion: { inicio: caret, fin: caret } });
  });

  it('en el campo una letra nunca pasa de 200 caracteres', () => {
    const lleno = 'A'.repeat(MAX_BUSQUEDA);
    expect(teclaEnCampo({ texto: lleno, seleccion: { inicio: 200, fin: 200 } }, { key: 'b' })?.texto).toBe(lleno);
  });
});
