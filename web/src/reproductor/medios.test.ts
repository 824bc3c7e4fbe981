import { shellFalso } from '../pruebas/shellFalso';
import { baseMedios, olvidarBaseMedios, rutaCodificar } from './medios';

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
});

describe('rutaCodificar', () => {
  it.each([
    ['/home/bar/Música/canción 1.mp3', '/home/bar/M%C3%BAsica/canci%C3%B3n%201.mp3'],
    ['a-b_c.d~e', 'a-b_c.d~e'],
    ['x?y#z%', 'x%3Fy%23z%25'],
  ])('%s', (ruta, esperado) => {
    expect(rutaCodificar(ruta)).toBe(esperado);
  });
});

describe('baseMedios', () => {
  it('pregunta una vez y guarda la respuesta; un fallo no se guarda', async () => {
    shellFalso.fallar('stream_base', 'no');
    await expect(baseMedios()).rejects.toBe('no');
    shellFalso.responder('stream_base', 'http://127.0.0.1:1/t');
    const [a, b] = await Promise.all([baseMedios(), baseMedios()]);
    expect([a, b]).toEqual(['http://127.0.0.1:1/t', 'http://127.0.0.1:1/t']);
    await baseMedios();
    expect(shellFalso.llamadasDe('stream_base')).toHaveLength(2);
  });
});
