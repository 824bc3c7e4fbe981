import { act, renderHook } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { Progreso } from '../puente/progreso';
import { cuentaEstado, tarifasEnUsoFijar } from '../cuenta/almacenCuenta';
import type { Tarifas } from '../tipos/tarifas';
import { usarCatalogo } from './usarCatalogo';
import { categoriasAgrupar, cuadros, pistaDeServidor, siguienteCuadro, TRABAJO_POR_CUADRO_MS } from './servidor';

// Frames the test releases by hand, and a clock that moves `paso` ms at each reading (by
// default every chunk of the mapping takes longer than a frame's share of work).
let frames: (() => void)[] = [];
let reloj = 0;
let paso = TRABAJO_POR_CUADRO_MS;
const ahoraReal = cuadros.ahora;
beforeEach(() => {
  shellFalso.reiniciar();
  frames = [];
  paso = TRABAJO_POR_CUADRO_MS;
  cuadros.siguiente = () => new Promise<void>((r) => frames.push(r));
  cuadros.ahora = () => (reloj += paso);
});
afterEach(() => {
  cuadros.siguiente = siguienteCuadro;
  cuadros.ahora = ahoraReal;
});

async function soltarCuadros() {
  while (frames.length > 0) {
    await act(async () => {
      frames.shift()!();
      await shellFalso.esperar();
    });
  }
}

const pista = (ruta: string) => ({
  id: `l:${ruta}`, titulo: ruta, artista: 'A', album: '', genero: '', duracion: 0, tipo: 'audio', origen: 'local',
  ruta, portada: null, cdg: null, tamano: 0, karaoke: false, categoria: 'A',
});

function montar(ajustes: Partial<Ajustes>) {
  const ref = { current: { ...ajustesPredeterminados(), ...ajustes } as Ajustes };
  const terminar = vi.fn();
  const progresos: Progreso[] = [];
  const hook = renderHook(() => {
    const c = usarCatalogo(ref, terminar);
    if (progresos.at(-1) !== c.progreso) progresos.push(c.progreso);
    return c;
  });
  return { ...hook, ref, terminar, progresos };
}

const servidor = (media: unknown[], extra: Record<string, unknown> = {}) => ({
  perfil: { creditos: 12, rol: 'admin', monedas: [5, 10] },
  media,
  favoritos: [],
  costoCredito: 3,
  valorMoneda: 10,
  sinConexion: false,
  ...extra,
});

describe('carga del catálogo', () => {
  it('una carga adelantada por otra más nueva ya no cambia nada', async () => {
    const pendientes = shellFalso.retener('catalogo_local');
    const { result, terminar } = montar({ fuente: 'local', carpetas: ['/m'] });
    let vieja!: Promise<boolean | undefined>;
    let nueva!: Promise<boolean | undefined>;
    act(() => {
      vieja = result.current.cargarCatalogo(false);
    });
    act(() => {
      nueva = result.current.cargarCatalogo(true);
    });
    await shellFalso.esperar();
    expect(pendientes.map((p) => p.json.recargar)).toEqual([false, true]);

    await act(() => pendientes[1].resolver({ pistas: [pista('/nueva.mp3')], categorias: [] }));
    await expect(nueva).resolves.toBe(true);
    expect(terminar).toHaveBeenCalledTimes(1);

    act(() => shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local', 0), 0, { fase: 'vieja', actual: 1, total: null, unidad: 'archivos' }));
    await act(() => pendientes[0].rechazar('la vieja falló'));
    await expect(vieja).resolves.toBe(false);
    expect(result.current.pistas.map((p) => p.ruta)).toEqual(['/nueva.mp3']);
    expect(result.current.progreso.fase).not.toBe('vieja');
    expect(result.current.errorCatalogo).toBeNull();
    expect(result.current.cargando).toBe(false);
    expect(terminar).toHaveBeenCalledTimes(1);
  });

  it('una carga del servidor adelantada a mitad del reparto en trozos no cambia nada', async () => {
    const media = Array.from({ length: 600 }, (_, i) => ({ path: `/player/media?i=${i}`, artist: 'A' }));
    shellFalso.responder('equipo_latido', { baneado: false, mediaQuery: '' });
    shellFalso.responder('ondal_tarifas', { costoCredito: 9 });
    const catalogos = shellFalso.retener('ondal_catalogo');
    shellFalso.responder('catalogo_local', { pistas: [pista('/local.mp3')], categorias: [{ nombre: 'A', portada: null, total: 1 }] });
    const { result, ref, terminar } = montar({ fuente: 'servidor', token: 't', carpetas: ['/m'] });
    let vieja!: Promise<boolean | undefined>;
    act(() => {
      vieja = result.current.cargarCatalogo();
    });
    await act(() => shellFalso.esperar());
    await act(() => catalogos[0].resolver(servidor(media, { favoritos: ['x'] })));
    // One chunk mapped and drawn; the newer load starts before the next frame.
    expect(result.current.progreso).toEqual({ fase: 'Organizando canciones', actual: 256, total: 600, unidad: 'canciones' });
    ref.current = { ...ref.current, fuente: 'local' };
    await act(async () => {
      await expect(result.current.cargarCatalogo()).resolves.toBe(true);
    });
    await soltarCuadros();
    await expect(vieja).resolves.toBe(false);
    expect(result.current.pistas.map((p) => p.ruta)).toEqual(['/local.mp3']);
    expect(cuentaEstado().creditos).toBeNull();
    expect(cuentaEstado().favoritos).toEqual([]);
    expect(cuentaEstado().tarifasEnUso).toBeNull();
    expect(result.current.progreso.fase).toBe('Buscando tu música');
    expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(0);
    expect(terminar).toHaveBeenCalledTimes(1);
  });

  it('reparte el catálogo del servidor en trozos de 256 con un cuadro entre trozos', async () => {
    const media = Array.from({ length: 513 }, (_, i) => ({ path: `/p?${i}`, title: `T${i}`, artist: i % 2 ? 'Ñu' : 'Nube', cover: i === 3 ? '/c.jpg' : '' }));
    shellFalso.responder('equipo_latido', { baneado: false, mediaQuery: 'sesion=1' });
    shellFalso.responder('ondal_catalogo', servidor(media, { favoritos: ['/p?1'], sinConexion: true }));
    shellFalso.responder('ondal_tarifas', () => new Promise(() => {}));
    const { result, progresos } = montar({ fuente: 'servidor', token: 't' });
    let carga!: Promise<boolean | undefined>;
    act(() => {
      carga = result.current.cargarCatalogo();
    });
    await act(() => shellFalso.esperar());
    expect(frames).toHaveLength(1);
    expect(result.current.pistas).toEqual([]);
    await soltarCuadros();
    await expect(carga).resolves.toBe(true);
    expect(progresos.map((p) => [p.fase, p.actual, p.total])).toEqual([
      ['Leyendo tus ajustes', 0, null],
      ['Conectando con tu catálogo', 0, null],
      ['Organizando canciones', 256, 513],
      ['Organizando canciones', 512, 513],
      ['Organizando canciones', 513, 513],
    ]);
    expect(result.current.pistas).toHaveLength(513);
    expect(result.current.pistas[3]).toMatchObject({ id: 'r:/p?3', titulo: 'T3', artista: 'Ñu', portada: '/c.jpg', origen: 'servidor' });
    expect(result.current.categorias).toEqual([
      { nombre: 'Nube', portada: null, total: 257 },
      { nombre: 'Ñu', portada: '/c.jpg', total: 256 },
    ]);
    expect(result.current.sinConexion).toBe(true);
    expect(cuentaEstado().favoritos).toEqual(['/p?1']);
    expect(cuentaEstado().creditos).toBe(12);
    expect(cuentaEstado().tarifasEnUso).toEqual({
      costoCredito: 3, valorMoneda: 10, monedasActivas: [5, 10], denominacionMoneda: 5, moneda: 'MXN', editable: true,
    });
    expect(result.current.cargando).toBe(false);
  });

  it('los trozos rápidos comparten un cuadro: el último de ellos es el que se pinta', async () => {
    const media = Array.from({ length: 1300 }, (_, i) => ({ path: `/p?${i}`, artist: 'A' }));
    shellFalso.responder('equipo_latido', { baneado: false });
    shellFalso.responder('ondal_catalogo', servidor(media));
    shellFalso.responder('ondal_tarifas', () => new Promise(() => {}));
    // Each chunk takes 5 ms: a frame after every third chunk (15 ms) and after the last.
    paso = 5;
    const { result } = montar({ fuente: 'servidor', token: 't' });
    let carga!: Promise<boolean | undefined>;
    act(() => {
      carga = result.current.cargarCatalogo();
    });
    const vistos: (number | null)[] = [];
    await act(() => shellFalso.esperar());
    while (frames.length > 0) {
      vistos.push(result.current.progreso.actual);
      await act(async () => {
        frames.shift()!();
        await shellFalso.esperar();
      });
    }
    await expect(carga).resolves.toBe(true);
    expect(vistos).toEqual([768, 1300]);
    expect(result.current.pistas).toHaveLength(1300);
  });

  it('un catálogo del servidor vacío no pasa por "Organizando canciones"', async () => {
    shellFalso.responder('equipo_latido', { baneado: false });
    shellFalso.responder('ondal_catalogo', servidor([]));
    shellFalso.responder('ondal_tarifas', () => new Promise(() => {}));
    const { result, progresos } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      await expect(result.current.cargarCatalogo()).resolves.toBe(true);
    });
    expect(result.current.pistas).toEqual([]);
    expect(result.current.categorias).toEqual([]);
    expect(progresos.map((p) => p.fase)).not.toContain('Organizando canciones');
  });

  it.each([
    [{ fuente: 'local', carpetas: [] }, 'Todavía no agregas carpetas de música. Abre Ajustes y elige una.'],
    [{ fuente: 'servidor', token: '' }, 'Conecta tu cuenta del servidor en Ajustes para ver el catálogo en línea.'],
    [{ fuente: 'otra', token: '' }, 'Conecta tu cuenta del servidor en Ajustes para ver el catálogo en línea.'],
  ])('sin condiciones previas vacía la lista y termina el inicio (%o)', async (ajustes, error) => {
    shellFalso.responder('catalogo_local', { pistas: [pista('/a.mp3')], categorias: [] });
    const { result, terminar, ref } = montar({ fuente: 'local', carpetas: ['/m'] });
    await act(async () => {
      await result.current.cargarCatalogo();
    });
    expect(result.current.pistas).toHaveLength(1);
    shellFalso.reiniciar();
    ref.current = { ...ref.current, ...ajustes } as Ajustes;
    let r: boolean | undefined = true;
    await act(async () => {
      r = await result.current.cargarCatalogo();
    });
    expect(r).toBeUndefined();
    expect(result.current.errorCatalogo).toBe(error);
    expect(result.current.pistas).toEqual([]);
    expect(result.current.categorias).toEqual([]);
    expect(result.current.cargando).toBe(false);
    expect(terminar).toHaveBeenCalledTimes(2);
    expect(shellFalso.llamadas).toHaveLength(0);
  });

  it('sin ajustes leídos no carga nada', async () => {
    const terminar = vi.fn();
    const { result } = renderHook(() => usarCatalogo({ current: null }, terminar));
    await expect(result.current.cargarCatalogo()).resolves.toBe(false);
    expect(shellFalso.llamadas).toHaveLength(0);
    expect(terminar).not.toHaveBeenCalled();
  });

  it.each([
    ['', 'Error: Equipo bloqueado'],
    ['Adeudo pendiente', 'Error: Adeudo pendiente'],
  ])('un equipo bloqueado detiene la carga del servidor que aún no llega (motivo %j)', async (motivo, error) => {
    shellFalso.responder('equipo_latido', { baneado: true, motivo, mediaQuery: 'q=1' });
    const catalogos = shellFalso.retener('ondal_catalogo');
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      await expect(result.current.cargarCatalogo()).resolves.toBe(false);
    });
    expect(result.current.errorCatalogo).toBe(error);
    expect(shellFalso.llamadasDe('equipo_latido')[0].json).toEqual({ metricas: {}, ubicacion: null });
    // The catalogue that answers afterwards changes nothing.
    await act(() => catalogos[0].resolver(servidor([{ title: 'Uno', artist: 'A', path: '/player/media?a' }])));
    await soltarCuadros();
    expect(result.current.pistas).toEqual([]);
    expect(result.current.errorCatalogo).toBe(error);
  });

  it('el catálogo del servidor no espera al latido', async () => {
    // A heartbeat that never answers (a stuck system snapshot, a slow server).
    shellFalso.responder('equipo_latido', () => new Promise(() => {}));
    shellFalso.responder('ondal_catalogo', servidor([{ title: 'Uno', artist: 'A', path: '/player/media?a' }]));
    shellFalso.responder('ondal_tarifas', () => new Promise(() => {}));
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      const carga = result.current.cargarCatalogo();
      await shellFalso.esperar();
      await soltarCuadros();
      await expect(carga).resolves.toBe(true);
    });
    expect(result.current.pistas.map((p) => p.titulo)).toEqual(['Uno']);
    expect(result.current.errorCatalogo).toBeNull();
    expect(shellFalso.llamadasDe('equipo_latido')).toHaveLength(1);
  });

  it('un latido que falla no impide el catálogo del servidor', async () => {
    shellFalso.responder(
      'ondal_catalogo',
      servidor([{ title: '', artist: '', path: '/player/media?a', type: 'VIDEO' }], { favoritos: ['/player/media?a'] }),
    );
    shellFalso.responder('ondal_tarifas', { costoCredito: 4, valorMoneda: 10, monedasActivas: [], denominacionMoneda: 5, moneda: 'MXN', editable: true });
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      const carga = result.current.cargarCatalogo();
      await shellFalso.esperar();
      await soltarCuadros();
      await carga;
    });
    await act(() => shellFalso.esperar());
    expect(result.current.pistas[0]).toMatchObject({ titulo: 'Sin título', artista: 'Música', tipo: 'audio', portada: null });
    expect(cuentaEstado().favoritos).toEqual(['/player/media?a']);
    expect(cuentaEstado().tarifasServidor?.costoCredito).toBe(4);
    expect(cuentaEstado().tarifasEnUso?.costoCredito).toBe(4);
  });

  it.each<[string, Tarifas | null, string, Partial<Tarifas>]>([
    ['sin tarifas previas', null, 'admin', { denominacionMoneda: 5, moneda: 'MXN', editable: true }],
    [
      'con tarifas en uso de otra cuenta',
      { costoCredito: 8, valorMoneda: 2, monedasActivas: false, denominacionMoneda: 20, moneda: 'USD', editable: true },
      'bar',
      { denominacionMoneda: 20, moneda: 'USD', editable: false },
    ],
  ])('las tarifas en uso salen del catálogo al instante (%s)', async (_, previas, rol, esperadas) => {
    if (previas) tarifasEnUsoFijar(previas);
    shellFalso.responder('equipo_latido', { baneado: false });
    shellFalso.responder('ondal_catalogo', servidor([], { perfil: { creditos: 1, rol, monedas: true } }));
    shellFalso.responder('ondal_tarifas', () => new Promise(() => {}));
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      await expect(result.current.cargarCatalogo()).resolves.toBe(true);
    });
    expect(cuentaEstado().tarifasEnUso).toEqual({ costoCredito: 3, valorMoneda: 10, monedasActivas: true, ...esperadas });
    expect(cuentaEstado().tarifasServidor).toBeNull();
  });

  it('las tarifas que llegan tras una carga más nueva no cuentan', async () => {
    const t = (costoCredito: number): Tarifas => ({
      costoCredito, valorMoneda: 1, monedasActivas: true, denominacionMoneda: 5, moneda: 'MXN', editable: false,
    });
    shellFalso.responder('equipo_latido', { baneado: false });
    shellFalso.responder('ondal_catalogo', servidor([]));
    const tarifas = shellFalso.retener('ondal_tarifas');
    const { result } = montar({ fuente: 'servidor', token: 't' });
    for (let i = 0; i < 2; i++) {
      await act(async () => {
        await expect(result.current.cargarCatalogo()).resolves.toBe(true);
      });
    }
    expect(tarifas).toHaveLength(2);
    await act(() => tarifas[1].resolver(t(7)));
    await act(() => tarifas[0].resolver(t(6)));
    expect(cuentaEstado().tarifasServidor?.costoCredito).toBe(7);
    expect(cuentaEstado().tarifasEnUso?.costoCredito).toBe(7);
  });

  it('el catálogo local llega en columnas y se reconstruye pista por pista', async () => {
    shellFalso.responder('catalogo_local', {
      cadenas: ['Ana', '', 'audio', 'local', '/m/'],
      total: 1, id: [0], titulo: ['T'], artista: [0], album: [1], genero: [1], duracion: [1.5], tipo: [2], origen: [3],
      rutaCarpeta: [4], rutaNombre: ['a.mp3'], portadaCarpeta: [-1], portadaNombre: [''], cdgCarpeta: [-1], cdgNombre: [''],
      tamano: [9], karaoke: [0], categoria: [0], categorias: [{ nombre: 'Ana', portada: null, total: 1 }],
    });
    const { result } = montar({ fuente: 'local', carpetas: ['/m'] });
    await act(async () => {
      await expect(result.current.cargarCatalogo(true)).resolves.toBe(true);
    });
    expect(shellFalso.llamadasDe('catalogo_local')[0].json).toMatchObject({ recargar: true, compacto: true });
    expect(result.current.pistas).toEqual([{ ...pista('/m/a.mp3'), titulo: 'T', artista: 'Ana', categoria: 'Ana', duracion: 1.5, tamano: 9 }]);
    expect(result.current.categorias).toEqual([{ nombre: 'Ana', portada: null, total: 1 }]);
  });

  it('un fallo deja la lista anterior y muestra el texto del comando tal cual', async () => {
    shellFalso.responder('catalogo_local', { pistas: [pista('/a.mp3')], categorias: [] });
    const { result } = montar({ fuente: 'local', carpetas: ['/m'] });
    await act(async () => {
      await result.current.cargarCatalogo();
    });
    shellFalso.fallar('catalogo_local', 'No se pudo leer la carpeta: /m (os error 13)');
    await act(async () => {
      await expect(result.current.cargarCatalogo(true)).resolves.toBe(false);
    });
    expect(result.current.errorCatalogo).toBe('No se pudo leer la carpeta: /m (os error 13)');
    expect(result.current.pistas.map((p) => p.ruta)).toEqual(['/a.mp3']);
    expect(result.current.cargando).toBe(false);
  });
});

describe('pistas y categorías del servidor', () => {
  it.each([
    [{ path: '/p?1' }, { id: 'r:/p?1', titulo: 'Sin título', artista: 'Música', categoria: 'Música', portada: null, duracion: 0, tipo: 'audio' }],
    [{ path: '/p?2', title: 'T', artist: 'A', album: 'B', duration: 215.5, type: 'video', cover: '/c.jpg', source: 'x' },
      { titulo: 'T', artista: 'A', album: 'B', duracion: 215.5, tipo: 'video', portada: '/c.jpg', categoria: 'A' }],
    [{ path: '/p?3', type: 'VIDEO', duration: null, cover: '' }, { tipo: 'audio', duracion: 0, portada: null }],
    [{}, { id: 'r:', ruta: '' }],
  ])('pistaDeServidor(%o)', (item, esperado) => {
    const p = pistaDeServidor(item);
    expect(p).toMatchObject({ genero: '', origen: 'servidor', cdg: null, tamano: 0, karaoke: false, ...esperado });
    expect(Object.keys(p)).toEqual(['id', 'titulo', 'artista', 'album', 'genero', 'duracion', 'tipo', 'origen', 'ruta', 'portada', 'cdg', 'tamano', 'karaoke', 'categoria']);
  });

  it('agrupa por categoría, completa la portada y ordena a la española', () => {
    const pistas = [
      pistaDeServidor({ path: '1', artist: 'Ñu' }),
      pistaDeServidor({ path: '2', artist: 'nube', cover: '/c2.jpg' }),
      pistaDeServidor({ path: '3', artist: 'Ñu', cover: '/c3.jpg' }),
      pistaDeServidor({ path: '4', artist: 'Nube' }),
      pistaDeServidor({ path: '5', artist: 'Ópera' }),
      pistaDeServidor({ path: '6', artist: 'Ñu', cover: '/c6.jpg' }),
    ];
    expect(categoriasAgrupar(pistas)).toEqual([
      { nombre: 'nube', portada: '/c2.jpg', total: 1 },
      { nombre: 'Nube', portada: null, total: 1 },
      { nombre: 'Ñu', portada: '/c3.jpg', total: 3 },
      { nombre: 'Ópera', portada: null, total: 1 },
    ]);
  });
});
