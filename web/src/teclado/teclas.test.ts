import type { Teclado } from '../tipos/ajustes';
import { accionesTeclado } from './acciones';
import { accionDeTecla, combinacionTecla, nombreTecla, tecladoEfectivo, tecladoPredeterminado, teclasAsignadas, type PulsacionTecla } from './teclas';

function tecla(code: string, extra: Partial<PulsacionTecla> = {}): PulsacionTecla {
  return { code, key: '', ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, repeat: false, isComposing: false, ...extra };
}

function teclado(cambios: Partial<Teclado> = {}): Teclado {
  return { ...tecladoPredeterminado(), ...cambios };
}

describe('tabla de acciones', () => {
  it('tiene las 27 acciones y seis que se repiten', () => {
    expect(accionesTeclado).toHaveLength(27);
    expect(accionesTeclado.filter((a) => a.repetir).map((a) => a.id)).toEqual([
      'subir', 'bajar', 'izquierda', 'derecha', 'volumenSubir', 'volumenBajar',
    ]);
  });
});

describe('combinacionTecla', () => {
  it.each([
    [tecla('KeyM'), 'KeyM'],
    [tecla('KeyW', { ctrlKey: true }), 'Ctrl+KeyW'],
    [tecla('KeyR', { shiftKey: true, ctrlKey: true }), 'Ctrl+Shift+KeyR'],
    [tecla('KeyX', { metaKey: true, altKey: true, shiftKey: true, ctrlKey: true }), 'Ctrl+Alt+Shift+Meta+KeyX'],
    [tecla('Unidentified', { key: 'g' }), 'KeyG'],
    [tecla('', { key: '7' }), 'Digit7'],
    [tecla('', { key: 'F13' }), 'F13'],
    [tecla('ControlLeft', { ctrlKey: true }), null],
    [tecla('ShiftRight', { shiftKey: true }), null],
    [tecla('OSLeft', { key: 'Meta' }), null],
    [tecla('OSRight', { key: 'Meta' }), null],
    [tecla('MetaLeft', { metaKey: true }), null],
    [tecla('MetaRight', { metaKey: true }), null],
    [tecla('', { key: 'Control' }), null],
    [tecla('', { key: '' }), null],
    [tecla('KeyS', { ctrlKey: true }), 'Ctrl+KeyS'],
  ])('%o → %s', (e, esperado) => {
    expect(combinacionTecla(e)).toBe(esperado);
  });
});

describe('nombreTecla', () => {
  it.each([
    [null, 'Sin asignar'],
    ['Ctrl+Shift+KeyR', 'Ctrl + ⇧ + R'],
    ['Digit7', '7'],
    ['Numpad5', 'Num 5'],
    ['NumpadEnter', 'Num Enter'],
    ['F11', 'F11'],
    ['Minus', '\u2212'],
    ['Alt+ArrowUp', 'Alt + ↑'],
    ['Meta+Backslash', '⌘ + \\'],
    ['PageDown', 'Av Pág'],
  ])('%s → %s', (combinacion, esperado) => {
    expect(nombreTecla(combinacion)).toBe(esperado);
  });
});

describe('tecladoEfectivo y teclasAsignadas', () => {
  it('pone lo guardado sobre los valores por omisión; null quita la tecla', () => {
    const t = tecladoEfectivo({ teclado: { pasoVolumen: 10, asignaciones: { pausa: null, monedero1: 'Digit1' } } as unknown as Teclado });
    expect(t.pasoVolumen).toBe(10);
    expect(t.intervaloMonedero).toBe(250);
    const m = teclasAsignadas(t);
    expect(m.pausa).toBeNull();
    expect(m.monedero1).toBe('Digit1');
    expect(m.subir).toBe('ArrowUp');
    expect(tecladoEfectivo(null).asignaciones).toEqual({});
    expect(tecladoEfectivo({ teclado: { habilitado: false } as Teclado }).asignaciones).toEqual({});
  });
});

describe('accionDeTecla', () => {
  it.each<[string, PulsacionTecla, Teclado, string | null]>([
    ['flecha abajo', tecla('ArrowDown'), teclado(), 'bajar'],
    ['flecha abajo sostenida', tecla('ArrowDown', { repeat: true }), teclado(), 'bajar'],
    ['flecha abajo sostenida sin repetición', tecla('ArrowDown', { repeat: true }), teclado({ repetirNavegacion: false }), null],
    ['N sostenida solo cuenta una vez', tecla('KeyN', { repeat: true }), teclado(), null],
    ['N', tecla('KeyN'), teclado(), 'siguiente'],
    ['M abre la configuración', tecla('KeyM'), teclado(), 'configuracion'],
    ['M sostenida no hace nada', tecla('KeyM', { repeat: true }), teclado(), null],
    ['M con atajos apagados', tecla('KeyM'), teclado({ habilitado: false }), 'configuracion'],
    ['M aunque configuración tenga otra tecla', tecla('KeyM'), teclado({ asignaciones: { configuracion: 'F2' } }), 'configuracion'],
    ['F2 asignada a configuración', tecla('F2'), teclado({ asignaciones: { configuracion: 'F2' } }), 'configuracion'],
    ['atajos apagados: nada, tampoco monederos', tecla('Digit1'), teclado({ habilitado: false, asignaciones: { monedero1: 'Digit1' } }), null],
    ['monedero asignado', tecla('Digit1'), teclado({ asignaciones: { monedero1: 'Digit1' } }), 'monedero1'],
    ['monedero sostenido no repite', tecla('Digit1', { repeat: true }), teclado({ asignaciones: { monedero1: 'Digit1' } }), null],
    ['Shift+M es otra combinación', tecla('KeyM', { shiftKey: true }), teclado({ asignaciones: { ranking: 'Shift+KeyM' } }), 'ranking'],
    ['Shift+M sin asignar', tecla('KeyM', { shiftKey: true }), teclado(), null],
    ['durante una composición', tecla('KeyE', { isComposing: true }), teclado(), null],
    ['tecla muerta', tecla('BracketLeft', { key: 'Dead' }), teclado({ asignaciones: { vip: 'BracketLeft' } }), null],
    ['código no identificado con g', tecla('Unidentified', { key: 'g' }), teclado(), 'genero'],
    ['Control solo', tecla('ControlLeft', { ctrlKey: true }), teclado(), null],
    ['la primera de la tabla gana', tecla('KeyG'), teclado({ asignaciones: { cola: 'KeyG' } }), 'genero'],
    ['la primera de la tabla gana aunque la otra sea la predeterminada', tecla('KeyL'), teclado({ asignaciones: { subir: 'KeyL' } }), 'subir'],
    ['tecla quitada', tecla('Space'), teclado({ asignaciones: { pausa: null } }), null],
  ])('%s', (_nombre, e, t, esperado) => {
    expect(accionDeTecla(e, t)).toBe(esperado);
  });
});
