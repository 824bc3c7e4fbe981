import { ERROR_ESQUEMA, validarDireccionServidor } from './servidorCuenta';

describe('validarDireccionServidor', () => {
  it.each([
    ['https://ondal.example', 'https://ondal.example'],
    ['  HTTPS://Ondal.EXAMPLE:443/Api/V1//  ', 'https://ondal.example/Api/V1'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080'],
    ['http://Servidor.Local:80', 'http://servidor.local'],
    ['https://ondal.example:8443/ruta/', 'https://ondal.example:8443/ruta'],
  ])('acepta %j como %j', (texto, esperado) => {
    expect(validarDireccionServidor(texto)).toBe(esperado);
  });

  it.each([
    'ftp://ondal.example',
    'https://ondal.example/?x=1',
    'https://ondal.example?',
    'https://ondal.example/#ancla',
    'https://ondal.example#',
    'https://ana@ondal.example',
    'https://ana:clave@ondal.example',
    'file:///etc/passwd',
    'javascript:alert(1)',
  ])('rechaza %j con el texto de HTTP/HTTPS', (texto) => {
    expect(() => validarDireccionServidor(texto)).toThrow(ERROR_ESQUEMA);
  });

  it.each(['', 'ondal.example', 'https://', '   ', 'http://127.0.0.1: 34161'])(
    'un texto que no es dirección falla en palabras del operador, no con las del analizador: %j',
    (texto) => {
      expect(() => validarDireccionServidor(texto)).toThrow(
        new Error('Escribe una dirección válida, por ejemplo https://ondal.rukcantarel.com'),
      );
    },
  );
});
