import { aplicarAcento, aplicarFondo, direccionFondo, fondoIncluido, hexAHsl, textoHsl, valoresAcento, variablesAcento } from './apariencia';
import { rutaCodificar } from '../reproductor/medios';

describe('derivación del acento', () => {
  it('#3366cc da los valores del ejemplo', () => {
    const h = hexAHsl('#3366cc');
    expect(textoHsl(h.h, h.s, h.l)).toBe('hsl(220 60% 50%)');
    expect(valoresAcento('#3366cc')).toEqual({
      '--oro-1': 'hsl(220 60% 70%)',
      '--oro-2': 'hsl(220 60% 50%)',
      '--oro-3': 'hsl(220 60% 38%)',
      '--oro-borde': 'hsl(220 48% 20%)',
      '--amarillo': 'hsl(220 60% 68%)',
      '--texto-oro': '#ffffff',
      '--sel-1': 'hsl(220 70% 90%)',
      '--sel-4': 'hsl(220 60% 72%)',
      '--sel-2': 'hsl(220 60% 58%)',
      '--sel-3': 'hsl(220 60% 46%)',
      '--acento-usuario': 'hsl(220 60% 50%)',
      '--skin-acento': 'hsl(220 60% 50%)',
      '--skin-acento-suave': 'hsl(220 60% 50% / 0.25)',
    });
  });

  it.each([
    // grey: hue 0, saturation raised to 55 %, lightness just above one half
    ['#808080', { '--oro-2': 'hsl(0 55% 50%)', '--oro-3': 'hsl(0 55% 38%)', '--texto-oro': 'hsl(0 33% 10%)', '--sel-1': 'hsl(0 65% 90%)', '--oro-borde': 'hsl(0 44% 20%)' }],
    // pure red: full saturation, --sel-1 held at 100 %
    ['#ff0000', { '--oro-1': 'hsl(0 100% 70%)', '--sel-1': 'hsl(0 100% 90%)', '--texto-oro': '#ffffff', '--amarillo': 'hsl(0 100% 68%)' }],
    // lightness above one half: dark text instead of white
    ['#e91e63', { '--texto-oro': 'hsl(340 49% 10%)', '--oro-2': 'hsl(340 82% 52%)' }],
    // very dark and very light colours are held between 42 % and 62 %
    ['#000080', { '--oro-2': 'hsl(240 100% 42%)', '--oro-3': 'hsl(240 100% 30%)' }],
    ['#FFAA00', { '--oro-2': 'hsl(40 100% 50%)' }],
  ])('%s', (acento, esperado) => {
    expect(valoresAcento(acento)).toMatchObject(esperado);
  });

  it.each(['', '#fa0', 'red', '#12345g', '3366cc', '#3366cc ', null, undefined, 123])('%o no es acento', (a) => {
    expect(valoresAcento(a)).toBeNull();
  });

  it('aplicar un acento pone las 13 variables y uno inválido las quita', () => {
    const el = document.createElement('div');
    aplicarAcento('#3366cc', el);
    expect(variablesAcento.every((v) => el.style.getPropertyValue(v) !== '')).toBe(true);
    aplicarAcento('#fa0', el);
    expect(variablesAcento.every((v) => el.style.getPropertyValue(v) === '')).toBe(true);
  });
});

describe('fondos', () => {
  it('incluidos y propios', () => {
    expect(fondoIncluido(undefined)?.img).toBe('/fondo-original.png');
    expect(fondoIncluido('clasico')?.img).toBe('/fondo.svg');
    expect(fondoIncluido('/home/bar/fondos/mío.png')).toBeNull();
    expect(direccionFondo('', 'http://127.0.0.1:9/t', rutaCodificar)).toBe('/fondo-original.png');
    expect(direccionFondo('/home/bar/fondos/mi fondo.png', 'http://127.0.0.1:9/t', rutaCodificar)).toBe(
      'http://127.0.0.1:9/t//home/bar/fondos/mi%20fondo.png',
    );
  });

  it('el ajuste distinto de contain cuenta como cover', () => {
    const el = document.createElement('div');
    aplicarFondo('/fondo-verde.png', 'contain', el);
    expect(el.style.getPropertyValue('--kv-fondo-ajuste')).toBe('contain');
    aplicarFondo('/fondo-verde.png', 'otro', el);
    expect(el.style.getPropertyValue('--kv-fondo')).toBe('url("/fondo-verde.png")');
    expect(el.style.getPropertyValue('--kv-fondo-ajuste')).toBe('cover');
  });
});
