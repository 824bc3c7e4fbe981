import { DESARROLLADOR_INCLUIDO, desarrolladorCombinar, filasContacto, type Desarrollador } from './contacto';

describe('filas de contacto', () => {
  it.each<[string, Desarrollador, object[]]>([
    ['sin datos', {}, []],
    [
      'teléfono con espacios, paréntesis y guiones',
      { telefono: '+52 (55) 1234-5678' },
      [{ icono: 'telephone', etiqueta: 'Teléfono', texto: '+52 (55) 1234-5678', url: 'tel:+525512345678' }],
    ],
    [
      'WhatsApp de 12 dígitos',
      { whatsapp: '525512345678' },
      [{ icono: 'whatsapp', etiqueta: 'WhatsApp', texto: '+525512345678', url: 'https://wa.me/525512345678' }],
    ],
    ['WhatsApp con +', { whatsapp: '+525512345678' }, []],
    ['WhatsApp con espacios', { whatsapp: '52 5512345678' }, []],
    ['WhatsApp de 7 dígitos', { whatsapp: '1234567' }, []],
    ['WhatsApp de 16 dígitos', { whatsapp: '1234567890123456' }, []],
    [
      'WhatsApp de 8 dígitos',
      { whatsapp: '12345678' },
      [{ icono: 'whatsapp', etiqueta: 'WhatsApp', texto: '+12345678', url: 'https://wa.me/12345678' }],
    ],
    [
      'WhatsApp de 15 dígitos',
      { whatsapp: '123456789012345' },
      [{ icono: 'whatsapp', etiqueta: 'WhatsApp', texto: '+123456789012345', url: 'https://wa.me/123456789012345' }],
    ],
    [
      'correo sencillo',
      { correo: 'hola@borvane.mx' },
      [{ icono: 'envelope', etiqueta: 'Correo', texto: 'hola@borvane.mx', url: 'mailto:hola@borvane.mx' }],
    ],
    // A mailto: link must not gain recipients, headers or a body from the server's text.
    ['correo con cabeceras', { correo: 'a@b.mx?bcc=x@y.mx' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'a@b.mx?bcc=x@y.mx' }]],
    ['correo con &', { correo: 'a@b.mx&body=x' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'a@b.mx&body=x' }]],
    ['correo con salto', { correo: 'a@b.mx\r\nBcc: x@y.mx' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'a@b.mx\r\nBcc: x@y.mx' }]],
    ['correo codificado', { correo: 'a@b.mx%3Fbcc=x@y.mx' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'a@b.mx%3Fbcc=x@y.mx' }]],
    ['varios @', { correo: 'a@b.mx,c@d.mx' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'a@b.mx,c@d.mx' }]],
    ['sin @', { correo: 'ventas' }, [{ icono: 'envelope', etiqueta: 'Correo', texto: 'ventas' }]],
    ['web http', { web: 'http://borvane.mx' }, []],
    [
      'web HTTPS en mayúsculas',
      { web: 'HTTPS://Borvane.mx/x' },
      [{ icono: 'globe2', etiqueta: 'Sitio web', texto: 'Borvane.mx/x', url: 'HTTPS://Borvane.mx/x' }],
    ],
    ['dirección sin enlace', { direccion: 'Calle 5, CDMX' }, [{ icono: 'geo-alt', etiqueta: 'Dirección', texto: 'Calle 5, CDMX' }]],
  ])('%s', (_, d, filas) => {
    expect(filasContacto(d)).toEqual(filas);
  });

  it('en el orden teléfono, WhatsApp, correo, web y dirección', () => {
    const d = { direccion: 'd', web: 'https://w', correo: 'c@x', whatsapp: '12345678', telefono: '1' };
    expect(filasContacto(d).map((f) => f.etiqueta)).toEqual(['Teléfono', 'WhatsApp', 'Correo', 'Sitio web', 'Dirección']);
  });
});

describe('datos del desarrollador', () => {
  it('el del servidor sobre el incluido; lo que el servidor omite conserva el incluido', () => {
    expect(desarrolladorCombinar({ telefono: '1', nombre: 'Ondal' })).toEqual({ nombre: 'Ondal', telefono: '1' });
    expect(desarrolladorCombinar({ telefono: '1' })).toEqual({ ...DESARROLLADOR_INCLUIDO, telefono: '1' });
    expect(desarrolladorCombinar({ telefono: 5, correo: null })).toEqual(DESARROLLADOR_INCLUIDO);
    expect(desarrolladorCombinar(['x'])).toEqual(DESARROLLADOR_INCLUIDO);
  });
});
