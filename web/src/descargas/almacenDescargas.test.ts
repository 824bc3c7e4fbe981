import { ConCodigo, shellFalso, type Retenida } from '../pruebas/shellFalso';
import { CODIGOS } from '../puente/codigos';
import { pistaDelServidor as pista } from '../pruebas/pistas';
import {
  descargasCancelar,
  descargasEstado,
  descargasIniciar,
  descargasQuitar,
  descargasRefrescar,
  descargasReiniciar,
  textoTamano,
} from './almacenDescargas';
import type { Descarga } from '../tipos/descargas';

const LIMITE = 'Se llegó al límite de 12 GB de descargas. Borra algunas para seguir.';
const ROL = 'Solo el dueño del bar o el administrador pueden descargar música.';
const { sinPermiso, limiteLleno, noCabe } = CODIGOS.descargar_pista;

const descarga = (ruta: string): Descarga => ({ ruta, titulo: 't', artista: 'a', genero: 'g', bytes: 1, fecha: 1 });

const esperar = () => shellFalso.esperar();
async function hasta(condicion: () => boolean) {
  for (let i = 0; i < 50 && !condicion(); i++) await esperar();
  expect(condicion()).toBe(true);
}

beforeEach(() => {
  shellFalso.reiniciar();
  descargasReiniciar();
  shellFalso.responder('descargas_lista', []);
});

describe('almacén de descargas', () => {
  it.each([
    ['la otra también falla', false, { hechas: 3, fallidas: 2, llamadas: 5 }],
    ['la otra termina bien', true, { hechas: 4, fallidas: 1, llamadas: 5 }],
  ])('con 7 candidatas y el límite tras la tercera, se detienen las dos (%s)', async (_n, otraBien, esperado) => {
    const pendientes = shellFalso.retener('descargar_pista');
    const corrida = descargasIniciar(Array.from({ length: 7 }, (_, i) => pista(i)));
    await hasta(() => pendientes.length === 2);
    expect(descargasEstado()).toMatchObject({ activa: true, total: 7, hechas: 0, actual: 'Canción 1' });
    const soltar = async (i: number, bien: boolean) => {
      await hasta(() => pendientes.length > i);
      const p: Retenida = pendientes[i];
      if (bien) await p.resolver(1000);
      else await p.rechazar(new ConCodigo(`Error: ${LIMITE}`, limiteLleno));
    };
    await soltar(0, true);
    await soltar(1, true);
    await soltar(2, true);
    await soltar(3, false); // the store is full: no new track starts
    await soltar(4, otraBien);
    await corrida;
    expect(pendientes).toHaveLength(esperado.llamadas);
    expect(descargasEstado()).toMatchObject({
      activa: false,
      actual: '',
      hechas: esperado.hechas,
      fallidas: esperado.fallidas,
      error: LIMITE,
    });
    expect(pendientes.map((p) => p.args.ruta)).toEqual([0, 1, 2, 3, 4].map((i) => `/player/media?f=${i}`));
  });

  it('una negativa por el rol detiene la corrida tras dos intentos a lo más', async () => {
    shellFalso.fallar('descargar_pista', new ConCodigo(ROL, sinPermiso));
    await descargasIniciar(Array.from({ length: 6 }, (_, i) => pista(i)));
    expect(shellFalso.llamadasDe('descargar_pista')).toHaveLength(2);
    expect(descargasEstado()).toMatchObject({ fallidas: 2, hechas: 0, error: ROL, activa: false });
  });

  // What stops the run is the failure's code, never its words: reworded, the code still stops
  // it; the old words alone are one more failed track.
  it.each<[string, unknown, number]>([
    ['el rol, con otras palabras, la detiene', new ConCodigo('Tu cuenta no descarga.', sinPermiso), 2],
    ['el límite lleno, con otras palabras, la detiene', new ConCodigo('Ya no hay lugar.', limiteLleno), 2],
    ['la canción que no cabe, con otras palabras, la detiene', new ConCodigo('Demasiado grande para lo que queda.', noCabe), 2],
    ['las palabras del rol, sin código, no la detienen', ROL, 6],
    ['las del límite, sin código, tampoco', LIMITE, 6],
    ['las de la que no cabe, sin código, tampoco', 'No cabe en el límite de 12 GB de descargas.', 6],
    ['otro código tampoco', new ConCodigo(LIMITE, 'sin_conexion'), 6],
  ])('%s', async (_, fallo, intentos) => {
    shellFalso.fallar('descargar_pista', fallo);
    await descargasIniciar(Array.from({ length: 6 }, (_, i) => pista(i)));
    expect(shellFalso.llamadasDe('descargar_pista')).toHaveLength(intentos);
    expect(descargasEstado()).toMatchObject({ fallidas: intentos, hechas: 0, activa: false });
  });

  it('otros fallos se cuentan y la corrida sigue', async () => {
    let n = 0;
    shellFalso.responder('descargar_pista', () => {
      if (n++ % 2) throw 'La canción no llegó completa o es demasiado grande.';
      return 5;
    });
    await descargasIniciar(Array.from({ length: 6 }, (_, i) => pista(i)));
    expect(shellFalso.llamadasDe('descargar_pista')).toHaveLength(6);
    expect(descargasEstado()).toMatchObject({ hechas: 3, fallidas: 3, error: 'La canción no llegó completa o es demasiado grande.' });
  });

  it('sólo van las del servidor que no están guardadas; sin ninguna, lo dice y no empieza', async () => {
    shellFalso.responder('descargas_lista', [descarga('/player/media?f=1')]);
    await descargasRefrescar();
    shellFalso.responder('descargar_pista', 1);
    const local = pista(9, { origen: 'local', ruta: '/musica/x.mp3' });
    await descargasIniciar([local, pista(1)]);
    expect(shellFalso.llamadasDe('descargar_pista')).toHaveLength(0);
    expect(descargasEstado()).toMatchObject({ error: 'Todo eso ya está descargado.', activa: false, total: 0 });

    // The genre falls back to the category, then to nothing.
    await descargasIniciar([local, pista(1), pista(2, { genero: '', categoria: 'Rock' }), pista(3, { genero: '' })]);
    expect(shellFalso.llamadasDe('descargar_pista').map((l) => l.args)).toEqual([
      { ruta: '/player/media?f=2', titulo: 'Canción 2', artista: 'Artista', genero: 'Rock' },
      { ruta: '/player/media?f=3', titulo: 'Canción 3', artista: 'Artista', genero: '' },
    ]);
    expect(descargasEstado()).toMatchObject({ total: 2, hechas: 2, error: '' });
  });

  it('la lista se relee cada cinco descargas y al final', async () => {
    shellFalso.responder('descargar_pista', 1);
    await descargasIniciar(Array.from({ length: 11 }, (_, i) => pista(i)));
    expect(shellFalso.llamadasDe('descargas_lista')).toHaveLength(3);
  });

  it('cancelar deja terminar las que van y no empieza otra; una segunda corrida espera a la primera', async () => {
    const pendientes = shellFalso.retener('descargar_pista');
    const corrida = descargasIniciar(Array.from({ length: 5 }, (_, i) => pista(i)));
    await hasta(() => pendientes.length === 2);
    await descargasIniciar([pista(8)]); // ignored while a run is active
    descargasCancelar();
    await pendientes[0].resolver(1);
    await pendientes[1].resolver(1);
    await corrida;
    expect(pendientes).toHaveLength(2);
    expect(descargasEstado()).toMatchObject({ activa: false, hechas: 2, fallidas: 0, total: 5 });
  });

  it('refrescar reemplaza la lista; un fallo la deja como estaba', async () => {
    shellFalso.responder('descargas_lista', [descarga('/a'), { ruta: 5 }, descarga('/b')]);
    await descargasRefrescar();
    expect([...descargasEstado().rutas]).toEqual(['/a', '/b']);
    shellFalso.fallar('descargas_lista', 'x');
    await descargasRefrescar();
    expect(descargasEstado().lista).toHaveLength(2);
  });

  it('quitar relee la lista sólo si el borrado salió bien', async () => {
    shellFalso.fallar('descargas_borrar', ROL);
    await descargasQuitar(['/a']);
    expect(shellFalso.llamadasDe('descargas_lista')).toHaveLength(0);
    shellFalso.responder('descargas_borrar', 1);
    await descargasQuitar(['/a']);
    expect(shellFalso.llamadasDe('descargas_borrar').map((l) => l.args)).toEqual([{ rutas: ['/a'] }, { rutas: ['/a'] }]);
    expect(shellFalso.llamadasDe('descargas_lista')).toHaveLength(1);
  });

  it.each([
    [1_610_612_736, true, '1.5 GB'],
    [12 * 1_073_741_824, true, '12.0 GB'],
    [1_073_741_824, true, '1.0 GB'],
    [1_073_741_823, true, '1024 MB'],
    [500_000, true, '1 MB'],
    [500_000, false, '0 MB'],
    [0, true, '0 MB'],
    [3_000_000, false, '3 MB'],
  ])('tamaño de %d bytes (mínimo %s): %s', (bytes, minimo, texto) => {
    expect(textoTamano(bytes, minimo)).toBe(texto);
  });
});
