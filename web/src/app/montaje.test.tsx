import { esPantallaExterna } from './montaje';

describe('montaje', () => {
  it.each([
    ['?pantalla=1', true],
    ['?pantalla=0', true],
    ['?pantalla', true],
    ['?otra=1&pantalla=', true],
    ['', false],
    ['?pantallas=1', false],
  ])('%s → pantalla externa %s', (consulta, esperado) => {
    expect(esPantallaExterna(consulta)).toBe(esperado);
  });
});
