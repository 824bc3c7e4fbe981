import { parcialDeConfigRemota } from './configRemota';

const actual = { configRemotaVersion: 2, acento: '#112233' };

describe('configuración remota', () => {
  it.each<[string, unknown, Record<string, unknown> | null]>([
    ['brillo bajo el mínimo', { version: 3, brilloCantarel: 20 }, { configRemotaVersion: 3, brilloCantarel: 35, logoUrl: '' }],
    ['misma versión', { version: 2, brilloCantarel: 50 }, null],
    ['versión anterior', { version: 1, skin: 'brindex' }, null],
    ['versión como texto', { version: '9', skin: 'brindex' }, null],
    ['sin detalle', undefined, null],
    ['versión fraccionaria', { version: 3.5, skin: 'brindex' }, null],
    ['versión enorme', { version: 1e300, skin: 'brindex' }, null],
    ['versión infinita', { version: Infinity }, null],
    ['versión mayor que un entero seguro', { version: 2 ** 53, skin: 'brindex' }, null],
    ['fundido redondeado y acotado', { version: 4, fundidoSegundos: 12.6 }, { configRemotaVersion: 4, fundidoSeg: 8, logoUrl: '' }],
    ['el nombre del ajuste no es miembro remoto', { version: 4, fundidoSeg: 3 }, { configRemotaVersion: 4, logoUrl: '' }],
    ['acento en mayúsculas', { version: 5, acento: '#A1B2C3' }, { configRemotaVersion: 5, acento: '#a1b2c3', logoUrl: '' }],
    ['acento vacío lo quita', { version: 5, acento: '' }, { configRemotaVersion: 5, acento: '', logoUrl: '' }],
    ['acento inválido', { version: 5, acento: 'red' }, { configRemotaVersion: 5, logoUrl: '' }],
    ['ambiente sin género', { version: 6, ambiente: { activo: true } }, { configRemotaVersion: 6, ambienteActivo: true, ambienteGenero: '', logoUrl: '' }],
    ['ambiente con activo de texto', { version: 6, ambiente: { activo: 'si' } }, { configRemotaVersion: 6, logoUrl: '' }],
    ['skin desconocido', { version: 7, skin: 'otro' }, { configRemotaVersion: 7, logoUrl: '' }],
    ['duración como texto', { version: 8, precioDuracionSegundos: '30' }, { configRemotaVersion: 8, logoUrl: '' }],
    ['duración negativa', { version: 8, precioDuracionSegundos: -5 }, { configRemotaVersion: 8, precioDuracionSegundos: 0, logoUrl: '' }],
    ['media unidad sube', { version: 8, portadaReposoSegundos: 2.5 }, { configRemotaVersion: 8, portadaReposoSegundos: 3, logoUrl: '' }],
    ['reposo acotado', { version: 8, portadaReposoSegundos: 99999 }, { configRemotaVersion: 8, portadaReposoSegundos: 3600, logoUrl: '' }],
    ['fondo incluido', { version: 9, fondo: 'grafito' }, { configRemotaVersion: 9, fondo: 'grafito', logoUrl: '' }],
    ['fondo importado no se acepta', { version: 9, fondo: '/home/x.png' }, { configRemotaVersion: 9, logoUrl: '' }],
    ['logo https en mayúsculas', { version: 10, logo: 'HTTPS://bar.mx/logo.png' }, { configRemotaVersion: 10, logoUrl: 'HTTPS://bar.mx/logo.png' }],
    ['logo http se vacía', { version: 10, logo: 'http://bar.mx/logo.png' }, { configRemotaVersion: 10, logoUrl: '' }],
    [
      'varios miembros válidos',
      { version: 11, skin: 'quelmar', precioUnidad: 'mxn', kiosco: true, logoVideo: 'inf-izq', precioDuracionSegundos: 400 },
      { configRemotaVersion: 11, skin: 'quelmar', precioUnidad: 'mxn', kiosco: true, logoVideo: 'inf-izq', precioDuracionSegundos: 300, logoUrl: '' },
    ],
    ['posición de logo desconocida', { version: 11, logoVideo: 'centro', precioUnidad: 'euros' }, { configRemotaVersion: 11, logoUrl: '' }],
  ])('%s', (_nombre, detalle, esperado) => {
    expect(parcialDeConfigRemota(detalle, actual)).toEqual(esperado);
  });

  it('corta el género a 60 caracteres sin partir uno', () => {
    const genero = '🎵'.repeat(70);
    const p = parcialDeConfigRemota({ version: 3, ambiente: { activo: false, genero } }, actual);
    expect(Array.from(p!.ambienteGenero!)).toHaveLength(60);
  });

  it('sin versión guardada cuenta como 0', () => {
    expect(parcialDeConfigRemota({ version: 1 }, {})).toEqual({ configRemotaVersion: 1, logoUrl: '' });
    expect(parcialDeConfigRemota({ version: 0 }, {})).toBeNull();
  });
});
