import { shellFalso } from '../pruebas/shellFalso';
import {
  baseLocalObtener,
  olvidarBaseMedios,
  rutaCodificar,
  sesionMultimediaFijar,
  urlPista,
  urlRecurso,
  urlServidor,
} from './medios';
import { EVENTO_SESION_MULTIMEDIA, eventoEscuchar } from '../comun/eventos';

const BASE = 'http://127.0.0.1:41234/0123456789abcdef01234567';
const servidor = { servidor: 'https://ondal.example//', token: 'a b&c=d/é' };
const TOKEN = 'token=a%20b%26c%3Dd%2F%C3%A9';

beforeEach(async () => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  sesionMultimediaFijar('');
  shellFalso.responder('stream_base', BASE);
  await baseLocalObtener();
});

describe('rutaCodificar', () => {
  it.each([
    ['/música/a b.mp3', '/m%C3%BAsica/a%20b.mp3'],
    ['/home/bar/Música/canción 1.mp3', '/home/bar/M%C3%BAsica/canci%C3%B3n%201.mp3'],
    ['a-b_c.d~e', 'a-b_c.d~e'],
    ['x?y#z%', 'x%3Fy%23z%25'],
    ["(uno) ¡dos! 'tres' *", '%28uno%29%20%C2%A1dos%21%20%27tres%27%20%2A'],
    ['/🎵/ñ', '/%F0%9F%8E%B5/%C3%B1'],
    ['a+b=c&d;e,f@g$h', 'a%2Bb%3Dc%26d%3Be%2Cf%40g%24h'],
    ['/a//b/', '/a//b/'],
    ['roto\uD800.mp3', 'roto%EF%BF%BD.mp3'],
    ['línea\nnueva', 'l%C3%ADnea%0Anueva'],
  ])('%j', (ruta, esperado) => {
    expect(rutaCodificar(ruta)).toBe(esperado);
  });
});

describe('direcciones', () => {
  it.each([
    ['servidor con dos barras y ruta sin ?', servidor, '/player/media', `https://ondal.example/player/media?${TOKEN}`],
    ['ruta con ?', servidor, '/player/media?id=7', `https://ondal.example/player/media?id=7&${TOKEN}`],
    ['sin barras', { servidor: 'http://10.0.0.2:8080', token: '' }, '/x', 'http://10.0.0.2:8080/x?token='],
  ])('urlServidor: %s', (_, aj, ruta, esperado) => {
    expect(urlServidor(aj, ruta)).toBe(esperado);
  });

  it('urlServidor añade la consulta multimedia y avisa cuando cambia', () => {
    const avisos: unknown[] = [];
    const quitar = eventoEscuchar(EVENTO_SESION_MULTIMEDIA, (c) => avisos.push(c));
    sesionMultimediaFijar('x=1');
    sesionMultimediaFijar('x=1');
    expect(urlServidor(servidor, '/p?a=1')).toBe(`https://ondal.example/p?a=1&${TOKEN}&x=1`);
    sesionMultimediaFijar('');
    quitar();
    expect(avisos).toEqual(['x=1', '']);
  });

  it.each([
    ['local con espacios, acentos, # % ? y emoji', { origen: 'local', ruta: '/home/bar/Mú sica/#1 100% ¿sí? 🎸.mp3' },
      `${BASE}//home/bar/M%C3%BA%20sica/%231%20100%25%20%C2%BFs%C3%AD%3F%20%F0%9F%8E%B8.mp3`],
    ['del servidor', { origen: 'servidor', ruta: '/player/media?id=9' }, `https://ondal.example/player/media?id=9&${TOKEN}`],
  ])('urlPista: %s', (_, p, esperado) => {
    expect(urlPista(p, servidor)).toBe(esperado);
  });

  it.each([
    ['vacía', '', 'local', ''],
    ['nula', null, 'local', ''],
    ['data:', 'data:image/png;base64,AAAA', 'servidor', 'data:image/png;base64,AAAA'],
    ['DATA: en mayúsculas', 'DATA:IMAGE/jpeg;base64,AA', 'local', 'DATA:IMAGE/jpeg;base64,AA'],
    ['blob:', 'blob:rukcantarel://app/1-2', 'local', 'blob:rukcantarel://app/1-2'],
    ['Blob: en mayúsculas', 'Blob:x', 'servidor', 'Blob:x'],
    ['data: que no es imagen se trata como ruta', 'data:text/html,x', 'local', `${BASE}/data%3Atext/html%2Cx`],
    ['local', '/cache/caratulas/ab cd.jpg', 'local', `${BASE}//cache/caratulas/ab%20cd.jpg`],
    ['del servidor', '/covers/1.jpg', 'servidor', `https://ondal.example/covers/1.jpg?${TOKEN}`],
  ])('urlRecurso: %s', (_, ruta, origen, esperado) => {
    expect(urlRecurso(ruta, origen, servidor)).toBe(esperado);
  });
});

describe('baseLocalObtener', () => {
  it('pregunta una vez y guarda la respuesta; un fallo o una respuesta vacía no se guardan', async () => {
    olvidarBaseMedios();
    shellFalso.reiniciar();
    shellFalso.fallar('stream_base', 'no');
    await expect(baseLocalObtener()).rejects.toBe('no');
    expect(urlPista({ origen: 'local', ruta: '/a.mp3' }, servidor)).toBe('//a.mp3');
    shellFalso.responder('stream_base', '');
    await expect(baseLocalObtener()).resolves.toBe('');
    shellFalso.responder('stream_base', 'http://127.0.0.1:1/t');
    const [a, b] = await Promise.all([baseLocalObtener(), baseLocalObtener()]);
    expect([a, b]).toEqual(['http://127.0.0.1:1/t', 'http://127.0.0.1:1/t']);
    await baseLocalObtener();
    expect(shellFalso.llamadasDe('stream_base')).toHaveLength(3);
    expect(urlPista({ origen: 'local', ruta: '/a.mp3' }, servidor)).toBe('http://127.0.0.1:1/t//a.mp3');
  });
});
