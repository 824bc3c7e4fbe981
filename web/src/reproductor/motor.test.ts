import {
  ATASCO_MS,
  ATASCO_PRIMER_ARRANQUE_MS,
  ATASCO_SIN_DATOS_MS,
  CONSULTA_ARCHIVO_MS,
  ERROR_ARCHIVO_FALTA,
  ERROR_PISTA,
  MotorReproductor,
  POSICION_PLAZO_MS,
  POSICION_RECARGA_MS,
  SALTO_TRAS_FALLO_MS,
  type ElementoMedio,
  type OpcionesReproductor,
  type Repetir,
  type SesionReproductor,
} from './motor';
import { fuenteEnchufar, fuenteSoltar, fuenteVaciar, fundidoAplicar, grafoAntesDeCargar, posicionOida } from './grafoAudio';
import { pistaDePrueba } from '../pruebas/pistas';
import { MedioFalso } from '../pruebas/medioFalso';
import { ociosoAlFinal, pedidosOfrecer, reproductorOcioso } from '../cobro/pedidos';
import { CODIGOS } from '../puente/codigos';
import { FalloConCodigo } from '../shell';

vi.mock('./grafoAudio', () => ({
  fundidoAplicar: vi.fn(),
  fuenteSoltar: vi.fn(() => Promise.resolve()),
  fuenteVaciar: vi.fn(() => Promise.resolve()),
  fuenteEnchufar: vi.fn(() => Promise.resolve()),
  grafoAntesDeCargar: vi.fn(() => Promise.resolve()),
  posicionOida: vi.fn((m: { currentTime: number }) => m.currentTime),
}));

const pista = (id: string) => pistaDePrueba(id, { id, titulo: `Título ${id}` });

const calma = async () => {
  if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
  else await new Promise<void>((r) => setTimeout(r, 0));
};

interface Banco {
  motor: MotorReproductor;
  medio: MedioFalso;
  cobros: { id: string; solicitud: string }[];
  iniciadas: string[];
  cambios: (string | null)[];
  opciones: OpcionesReproductor;
}

function banco(extra: Partial<OpcionesReproductor> = {}): Banco {
  const cobros: Banco['cobros'] = [];
  const iniciadas: string[] = [];
  const cambios: (string | null)[] = [];
  const opciones: OpcionesReproductor = {
    urlDe: (p) => `http://x${p.ruta}`,
    antesDeReproducir: async (p, solicitud) => {
      cobros.push({ id: p.id, solicitud });
    },
    alIniciar: (p) => iniciadas.push(p.id),
    alCambiar: (p) => cambios.push(p ? p.id : null),
    ...extra,
  };
  const motor = new MotorReproductor(opciones);
  const medio = new MedioFalso();
  motor.conectar(medio as unknown as ElementoMedio);
  return { motor, medio, cobros, iniciadas, cambios, opciones };
}

async function conCola(b: Banco, ids: string[], actual: number) {
  for (const id of ids) b.motor.encolar(pista(id));
  b.motor.irA(actual);
  await calma();
}

const ids = (b: Banco) => b.motor.instantanea().cola.map((p) => p.id);

beforeEach(() => {
  vi.mocked(fundidoAplicar).mockClear();
  vi.mocked(fuenteSoltar).mockClear();
  vi.mocked(grafoAntesDeCargar).mockClear();
  vi.restoreAllMocks();
});

describe('moverse en la cola', () => {
  type Accion = 'siguiente' | 'fin' | 'anterior';
  interface Caso {
    caso: string;
    total: number;
    desde: number;
    aleatorio?: boolean;
    repetir?: Repetir;
    azar?: number[];
    posicion?: number;
    accion: Accion;
    indice: number;
    arranques: number; // new starts after the action
  }
  const casos: Caso[] = [
    { caso: 'siguiente avanza', total: 3, desde: 0, accion: 'siguiente', indice: 1, arranques: 1 },
    { caso: 'siguiente a mano en la última vuelve a la primera', total: 3, desde: 2, accion: 'siguiente', indice: 0, arranques: 1 },
    { caso: 'al terminar la última sin repetir se detiene', total: 3, desde: 2, accion: 'fin', indice: 2, arranques: 0 },
    { caso: 'al terminar la última con "todas" vuelve a la primera', total: 3, desde: 2, repetir: 'todas', accion: 'fin', indice: 0, arranques: 1 },
    { caso: 'al terminar con "una" repite la misma', total: 3, desde: 1, repetir: 'una', accion: 'fin', indice: 1, arranques: 1 },
    { caso: '"una" no impide avanzar a mano', total: 3, desde: 1, repetir: 'una', accion: 'siguiente', indice: 2, arranques: 1 },
    { caso: 'al terminar una intermedia sigue', total: 3, desde: 0, accion: 'fin', indice: 1, arranques: 1 },
    { caso: 'aleatorio sortea hasta salir de la actual', total: 3, desde: 1, aleatorio: true, azar: [0.4, 0.5, 0.9], accion: 'siguiente', indice: 2, arranques: 1 },
    { caso: 'aleatorio tras ocho sorteos iguales repite', total: 3, desde: 1, aleatorio: true, azar: [...Array(8).fill(0.4), 0.9], accion: 'siguiente', indice: 1, arranques: 1 },
    { caso: 'aleatorio al terminar la última no se detiene', total: 3, desde: 2, aleatorio: true, azar: [0.1], accion: 'fin', indice: 0, arranques: 1 },
    { caso: 'aleatorio con "una" repite la misma', total: 3, desde: 2, aleatorio: true, repetir: 'una', azar: [0.1], accion: 'fin', indice: 2, arranques: 1 },
    { caso: 'aleatorio con una sola pista se mueve como sin aleatorio', total: 1, desde: 0, aleatorio: true, azar: [0.1], accion: 'siguiente', indice: 0, arranques: 1 },
    { caso: 'aleatorio con una sola pista al terminar se detiene', total: 1, desde: 0, aleatorio: true, azar: [0.1], accion: 'fin', indice: 0, arranques: 0 },
    { caso: 'anterior al principio de la pista va a la anterior', total: 3, desde: 2, posicion: 3, accion: 'anterior', indice: 1, arranques: 1 },
    { caso: 'anterior en la primera la empieza de nuevo', total: 3, desde: 0, posicion: 1, accion: 'anterior', indice: 0, arranques: 1 },
    { caso: 'anterior pasados 4 segundos solo vuelve al inicio', total: 3, desde: 2, posicion: 4.5, accion: 'anterior', indice: 2, arranques: 0 },
  ];

  it.each(casos)('$caso', async (c) => {
    const b = banco({ aleatorio: c.aleatorio, repetir: c.repetir });
    await conCola(b, ['a', 'b', 'c'].slice(0, c.total), c.desde);
    const antes = b.cobros.length;
    const solicitudAntes = b.cobros.at(-1)?.solicitud;
    if (c.azar) {
      const azar = [...c.azar];
      vi.spyOn(Math, 'random').mockImplementation(() => azar.shift() ?? 0);
    }
    if (c.posicion !== undefined) b.medio.currentTime = c.posicion;
    if (c.accion === 'siguiente') b.motor.siguiente();
    else if (c.accion === 'anterior') b.motor.anterior();
    else b.medio.terminar();
    await calma();

    const e = b.motor.instantanea();
    expect(e.indice).toBe(c.indice);
    expect(b.cobros.length - antes).toBe(c.arranques);
    if (c.arranques) {
      // every new start is a new request, charged on its own
      expect(b.cobros.at(-1)?.solicitud).not.toBe(solicitudAntes);
      expect(b.medio.fuentes.at(-1)).toBe(`http://x/m/${e.actual?.id}.mp3`);
      expect(e.sonando).toBe(true);
    }
    if (c.posicion && c.posicion > 4) expect(b.medio.currentTime).toBe(0);
  });

  it('nada se mueve con la cola vacía', async () => {
    const b = banco();
    b.motor.siguiente();
    b.motor.anterior();
    b.medio.terminar();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ indice: -1, actual: null });
    expect(b.medio.play).not.toHaveBeenCalled();
  });
});

describe('operaciones de la cola', () => {
  it('encolar no duplica; tocar una encolada salta a ella sin duplicarla', async () => {
    const b = banco();
    expect(b.motor.encolar(pista('a'))).toBe(true);
    expect(b.motor.encolar(pista('b'))).toBe(true);
    expect(b.motor.encolar(pista('a'))).toBe(false);
    await calma();
    expect(b.medio.play).not.toHaveBeenCalled(); // queueing alone starts nothing
    expect(b.motor.tocar(pista('b'))).toBe(true);
    await calma();
    expect(ids(b)).toEqual(['a', 'b']);
    expect(b.motor.instantanea()).toMatchObject({ indice: 1, actual: { id: 'b' } });
    expect(b.motor.tocar(pista('z'))).toBe(true);
    await calma();
    expect(ids(b)).toEqual(['a', 'b', 'z']);
    expect(b.motor.instantanea().indice).toBe(2);
    expect(b.iniciadas).toEqual(['b', 'z']);
    expect(b.cambios).toEqual(['b', 'z']);
  });

  it('tocar la actual sin error la vuelve a empezar con una solicitud nueva', async () => {
    const b = banco();
    b.motor.tocar(pista('a'));
    await calma();
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.cobros).toHaveLength(2);
    expect(b.cobros[0].solicitud).not.toBe(b.cobros[1].solicitud);
  });

  it.each([
    ['una anterior a la actual', 'a', ['b', 'a', 'c'], 0],
    ['una posterior', 'c', ['a', 'b', 'c'], 1],
    ['una que no estaba', 'z', ['a', 'b', 'z', 'c'], 1],
  ])('encolarVip de %s queda justo después de la actual sin reiniciarla', async (_, id, cola, indice) => {
    const b = banco();
    await conCola(b, ['a', 'b', 'c'], 1);
    const play = b.medio.play.mock.calls.length;
    expect(b.motor.encolarVip(pista(id))).toBe(true);
    await calma();
    expect(ids(b)).toEqual(cola);
    expect(b.motor.instantanea()).toMatchObject({ indice, actual: { id: 'b' } });
    expect(b.medio.play.mock.calls.length).toBe(play);
  });

  it('encolarVip sin pista actual la pone primera y no empieza nada; de la actual responde false', async () => {
    const b = banco();
    b.motor.encolar(pista('a'));
    expect(b.motor.encolarVip(pista('z'))).toBe(true);
    await calma();
    expect(ids(b)).toEqual(['z', 'a']);
    expect(b.motor.instantanea().indice).toBe(-1);
    expect(b.medio.play).not.toHaveBeenCalled();
    b.motor.irA(0);
    await calma();
    expect(b.motor.encolarVip(pista('z'))).toBe(false);
  });

  it.each([
    ['antes de la actual', 0, ['b', 'c', 'd'], 0, 'b', false],
    ['la actual: la siguiente ocupa su lugar y suena', 1, ['a', 'c', 'd'], 1, 'c', true],
    ['después de la actual', 3, ['a', 'b', 'c'], 1, 'b', false],
  ] as const)('quitarDeCola %s', async (_, posicion, cola, indice, actual, empieza) => {
    const b = banco();
    await conCola(b, ['a', 'b', 'c', 'd'], 1);
    const cobros = b.cobros.length;
    b.motor.quitarDeCola(posicion);
    await calma();
    expect(ids(b)).toEqual(cola);
    expect(b.motor.instantanea()).toMatchObject({ indice, actual: { id: actual } });
    expect(b.cobros.length - cobros).toBe(empieza ? 1 : 0);
  });

  it('quitar la última actual deja la nueva última; vaciar la cola deja -1 y suelta el medio', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 1);
    b.motor.quitarDeCola(1);
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ indice: 0, actual: { id: 'a' } });
    b.motor.quitarDeCola(0);
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ cola: [], indice: -1, actual: null, sonando: false });
    expect(b.medio.src).toBe('');
    expect(b.cambios.at(-1)).toBeNull();
  });

  it('cada carga de otra fuente, y el vaciado, desenchufan antes la fuente del grafo', async () => {
    const b = banco();
    const fuentesAlSoltar: string[] = [];
    vi.mocked(fuenteSoltar).mockImplementation((m) => {
      fuentesAlSoltar.push((m as MedioFalso).src);
      return Promise.resolve();
    });
    await conCola(b, ['a', 'b'], 0);
    b.motor.siguiente();
    await calma();
    b.motor.limpiarCola();
    await calma();
    expect(fuentesAlSoltar).toEqual(['', 'http://x/m/a.mp3', 'http://x/m/b.mp3']);
    expect(vi.mocked(fuenteSoltar).mock.calls.every(([m]) => m === b.medio)).toBe(true);
  });

  // A graph made for an element that already holds media gets it muted by the web view.
  it.each([
    ['su grafo de audio está armado', grafoAntesDeCargar],
    ['la fuente quedó suelta', fuenteSoltar],
  ])('el elemento no carga la pista nueva hasta que %s', async (_, paso) => {
    const b = banco();
    await conCola(b, ['a', 'b', 'c'], 0);
    const esperas: (() => void)[] = [];
    vi.mocked(paso).mockImplementationOnce(() => new Promise<void>((r) => esperas.push(r)));
    b.motor.siguiente();
    await calma();
    expect(b.medio.src).toBe('http://x/m/a.mp3');
    expect(esperas).toHaveLength(1);
    esperas[0]();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true });
    expect(b.medio.src).toBe('http://x/m/b.mp3');
  });

  it('limpiarCola detiene y deja todo en cero', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    b.medio.avanzar(30, 200);
    b.motor.limpiarCola();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ cola: [], indice: -1, actual: null, tiempo: 0, duracion: 0, sonando: false });
    expect(b.medio.removeAttribute).toHaveBeenCalledWith('src');
  });
});

describe('arranque, cobro y reintento', () => {
  it('mientras arranca solo se permite encolar y cambiar ajustes', async () => {
    let soltar = () => {};
    const b = banco({ antesDeReproducir: () => new Promise<void>((r) => (soltar = r)) });
    b.motor.encolar(pista('b'));
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea().preparando).toBe(true);
    expect(b.motor.tocar(pista('b'))).toBe(false);
    expect(b.motor.encolarVip(pista('c'))).toBe(false);
    b.motor.siguiente();
    b.motor.anterior();
    b.motor.irA(0);
    b.motor.quitarDeCola(0);
    b.motor.limpiarCola();
    b.motor.alternar();
    expect(b.motor.encolar(pista('c'))).toBe(true);
    b.motor.setVolumen(0.3);
    expect(ids(b)).toEqual(['b', 'a', 'c']);
    expect(b.motor.instantanea()).toMatchObject({ indice: 1, volumen: 0.3 });
    expect(b.medio.volume).toBe(0.3);
    soltar();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ preparando: false, sonando: true, actual: { id: 'a' } });
  });

  it('detener y vaciar no espera al arranque: la cola queda vacía y el cobro que llega tarde no hace sonar nada', async () => {
    let soltar = () => {};
    const b = banco({ antesDeReproducir: () => new Promise<void>((r) => (soltar = r)) });
    b.motor.encolar(pista('b'));
    b.motor.encolar(pista('c'));
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea().preparando).toBe(true);
    b.motor.detenerYVaciar();
    expect(b.motor.instantanea()).toMatchObject({ cola: [], indice: -1, actual: null, preparando: false });
    soltar();
    await calma();
    expect(b.medio.fuentes).toEqual([]);
    expect(b.medio.play).not.toHaveBeenCalled();
    expect(b.iniciadas).toEqual([]);
    // the player is free again: the next song starts with its own request
    b.motor.tocar(pista('d'));
    await calma();
    soltar();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'd' }, sonando: true, preparando: false });
  });

  it('un cobro rechazado deja el reproductor quieto con el error y la cola; el reintento usa la misma solicitud', async () => {
    const solicitudes: string[] = [];
    let rechazar = true;
    const b = banco({
      antesDeReproducir: async (_, s) => {
        solicitudes.push(s);
        if (rechazar) throw 'Créditos insuficientes';
      },
    });
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ error: 'Créditos insuficientes', preparando: false, sonando: false, cola: [{ id: 'a' }] });
    expect(b.medio.play).not.toHaveBeenCalled();
    expect(b.iniciadas).toEqual([]);

    rechazar = false;
    b.motor.alternar();
    await calma();
    // a refused step runs again on retry, with the same request id
    expect(solicitudes).toHaveLength(2);
    expect(solicitudes[1]).toBe(solicitudes[0]);
    expect(b.motor.instantanea()).toMatchObject({ error: null, sonando: true });
    expect(b.iniciadas).toEqual(['a']);
  });

  it('un cobro que salió bien no se repite cuando falla play(): tocar o alternar reintenta', async () => {
    const b = banco();
    b.medio.rechazo = new DOMException('Sin permiso', 'NotAllowedError');
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea().error).toBe(ERROR_PISTA);
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea().error).toBe(ERROR_PISTA);
    b.medio.rechazo = null;
    b.motor.alternar();
    await calma();
    expect(b.cobros).toHaveLength(1);
    expect(b.medio.play).toHaveBeenCalledTimes(3);
    expect(b.motor.instantanea()).toMatchObject({ error: null, sonando: true });
  });

  it('una dirección que falla no cobra', async () => {
    const b = banco({ urlDe: () => Promise.reject('Ruta de audio remota inválida.') });
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ error: 'Ruta de audio remota inválida.', preparando: false });
    expect(b.cobros).toHaveLength(0);
  });

  it('un archivo que no se puede leer da el texto de la pista; la cola sigue y la siguiente suena', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    b.medio.fallar();
    expect(b.motor.instantanea().error).toBe(ERROR_PISTA);
    b.motor.siguiente();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ error: null, actual: { id: 'b' }, sonando: true });
  });

  it('cuando play() se rechaza porque el medio falló, el error es el de la pista', async () => {
    const b = banco();
    b.medio.play.mockImplementationOnce(() => {
      b.medio.fallar();
      return Promise.reject(new DOMException('The operation is not supported.', 'NotSupportedError'));
    });
    b.motor.tocar(pista('a'));
    await calma();
    expect(b.motor.instantanea().error).toBe(ERROR_PISTA);
  });

  it('tras terminar, alternar vuelve a tocar y cobra de nuevo', async () => {
    const b = banco();
    await conCola(b, ['a'], 0);
    b.medio.terminar();
    await calma();
    expect(b.motor.instantanea().sonando).toBe(false);
    b.motor.alternar();
    await calma();
    expect(b.cobros).toHaveLength(2);
    expect(b.cobros[0].solicitud).not.toBe(b.cobros[1].solicitud);
  });

  // The end of the song before belongs to that song's start: the next start that fails is
  // retried as itself, whatever ended before it.
  it.each([
    { caso: 'la cola pasó sola a la siguiente', eleccion: null, reintento: 'alternar' },
    { caso: 'la cola pasó sola a la siguiente', eleccion: null, reintento: 'tocar' },
    { caso: 'el cliente eligió otra tras la última', eleccion: 'c', reintento: 'alternar' },
    { caso: 'el cliente eligió otra tras la última', eleccion: 'c', reintento: 'tocar' },
  ] as const)('tras el fin de una canción, el reintento de la que no arrancó usa su misma solicitud ($caso, $reintento)', async ({ eleccion, reintento }) => {
    let fallar = false;
    const b = banco({
      antesDeReproducir: async (p, solicitud) => {
        b.cobros.push({ id: p.id, solicitud });
        if (fallar) throw 'El servidor respondió 500.';
      },
    });
    await conCola(b, eleccion ? ['a'] : ['a', 'b'], 0);
    fallar = true;
    b.medio.terminar();
    if (eleccion) b.motor.tocar(pista(eleccion));
    await calma();
    const fallida = b.motor.instantanea();
    expect(fallida).toMatchObject({ error: 'El servidor respondió 500.', sonando: false });
    const { actual } = fallida;
    fallar = false;
    if (reintento === 'alternar') b.motor.alternar();
    else b.motor.tocar(actual!);
    await calma();
    const [, primero, segundo] = b.cobros;
    expect(b.cobros).toHaveLength(3);
    expect(segundo).toEqual(primero);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: actual!.id }, error: null, sonando: true });
  });

  it('alternar pausa y continúa sin cobrar', async () => {
    const b = banco();
    await conCola(b, ['a'], 0);
    b.motor.alternar();
    expect(b.motor.instantanea().sonando).toBe(false);
    b.motor.alternar();
    await calma();
    expect(b.motor.instantanea().sonando).toBe(true);
    expect(b.cobros).toHaveLength(1);
  });

  it('un arranque cortado al soltar el medio se ignora y vuelve a correr con la misma solicitud', async () => {
    const pasos: (() => void)[] = [];
    const b = banco({
      antesDeReproducir: (p, s) => {
        b.cobros.push({ id: p.id, solicitud: s });
        return new Promise<void>((r) => pasos.push(r));
      },
    });
    b.motor.tocar(pista('a'));
    await calma();
    const desconectar = b.motor.conectar(b.medio as unknown as ElementoMedio);
    desconectar();
    pasos[0]();
    await calma();
    expect(b.medio.play).not.toHaveBeenCalled();
    expect(b.motor.instantanea().preparando).toBe(false);
    b.motor.conectar(b.medio as unknown as ElementoMedio);
    await calma();
    // the step had succeeded: not asked again
    expect(b.cobros).toHaveLength(1);
    expect(b.medio.play).toHaveBeenCalledTimes(1);
  });
});

describe('textos de la vista web', () => {
  const aborto = () => new DOMException('The operation was aborted.', 'AbortError');
  const noPermitido = () => new DOMException('The request is not allowed by the user agent.', 'NotAllowedError');

  // play() rejects with the web view's own English texts: a guest reads the track's text, and
  // an interrupted play() (a pause arriving during it) is no failure at all.
  it.each([
    ['un play() interrumpido al arrancar', 'arranque', aborto, null],
    ['un play() rechazado al arrancar', 'arranque', noPermitido, ERROR_PISTA],
    ['un play() interrumpido al continuar', 'alternar', aborto, null],
    ['un play() rechazado al continuar', 'alternar', noPermitido, ERROR_PISTA],
  ] as const)('%s', async (_, cuando, rechazo, error) => {
    const b = banco();
    if (cuando === 'alternar') {
      await conCola(b, ['a'], 0);
      b.motor.alternar();
    }
    b.medio.play.mockImplementationOnce(() => Promise.reject(rechazo()));
    if (cuando === 'arranque') b.motor.tocar(pista('a'));
    else b.motor.alternar();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ error, preparando: false, sonando: false });
    b.medio.play.mockClear();
    b.motor.alternar();
    await calma();
    // an interruption leaves it paused, ready to go on; a failure retries
    expect(b.medio.play).toHaveBeenCalledTimes(1);
    expect(b.motor.instantanea()).toMatchObject({ error: null, sonando: true });
  });
});

describe('fin de una pista cuya duración no se anunció', () => {
  // WebKit announces 0 with the metadata and learns the length later without a durationchange;
  // the jukebox then sat silent after the song with a guest's request queued behind it. A track
  // whose length the element never learns (NaN, or Infinity for a stream) ends all the same.
  it.each([
    { caso: 'la aprende mientras suena', mientras: 2.99, alFinal: 2.99 },
    { caso: 'la sabe sólo al terminar', mientras: 0, alFinal: 2.99 },
    { caso: 'nunca la sabe: NaN', mientras: NaN, alFinal: NaN },
    { caso: 'nunca la sabe: Infinity', mientras: Infinity, alFinal: Infinity },
  ])('la rockola queda ociosa al final y el pedido que llega después suena en seguida ($caso)', async ({ mientras, alFinal }) => {
    const b = banco();
    await conCola(b, ['a'], 0);
    b.medio.duration = 0;
    b.medio.dispatchEvent(new Event('durationchange'));
    b.medio.avanzar(1, mientras);
    b.medio.avanzar(2.5, mientras);
    b.medio.currentTime = 2.99;
    b.medio.duration = alFinal;
    b.medio.terminar();
    // the element may announce its length (unknown still) once more after the end
    b.medio.dispatchEvent(new Event('durationchange'));
    await calma();
    const e = b.motor.instantanea();
    expect(e).toMatchObject({ actual: { id: 'a' }, tiempo: 2.99, duracion: 2.99, sonando: false });
    expect(ociosoAlFinal(e)).toBe(true);

    const pedido = { id: 7, ruta: '/m/p.mp3', titulo: 'Pedida', artista: '', sin_cobro: true };
    const entregados = new Set<number>();
    pedidosOfrecer([pedido], [], b.motor, reproductorOcioso(e), entregados);
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ actual: { pedidoId: 7 }, sonando: true, preparando: false });
    expect(b.medio.fuentes.at(-1)).toBe('http://x/m/p.mp3');
    expect([...entregados]).toEqual([7]);
  });

  it('la elegida cuyo cobro falló no queda ociosa aunque la de antes se dejara en su último segundo', async () => {
    let fallar = false;
    const b = banco({
      antesDeReproducir: async () => {
        if (fallar) throw 'Sin saldo.';
      },
    });
    await conCola(b, ['a', 'b'], 0);
    b.medio.avanzar(199.5, 200);
    fallar = true;
    b.motor.irA(1);
    // the update the pause of the track before sends, after its start began
    b.medio.dispatchEvent(new Event('timeupdate'));
    await calma();
    const e = b.motor.instantanea();
    expect(e).toMatchObject({ actual: { id: 'b' }, error: 'Sin saldo.', duracion: 0 });
    expect(reproductorOcioso(e)).toBe(false);
  });
});

describe('arranque atascado', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const esperar = (ms: number) => vi.advanceTimersByTimeAsync(ms);

  it('se recarga una vez en la misma posición sin cobrar ni avisar otra vez; atascado de nuevo, da el error y pasa a la siguiente', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    await esperar(0);
    b.medio.avanzar(0.4, 30);
    await esperar(ATASCO_MS - 1000);
    expect(b.medio.fuentes).toEqual(['http://x/m/a.mp3']);
    await esperar(2000);
    // loaded again, the position is set once the new load has its metadata
    expect(b.medio.fuentes).toEqual(['http://x/m/a.mp3', 'http://x/m/a.mp3']);
    expect(b.motor.instantanea()).toMatchObject({ preparando: true, tiempo: 0.4 });
    b.medio.currentTime = 0;
    b.medio.dispatchEvent(new Event('loadedmetadata'));
    await esperar(0);
    expect(b.medio.currentTime).toBe(0.4);
    expect(b.motor.instantanea()).toMatchObject({ preparando: false, sonando: true, error: null, actual: { id: 'a' } });
    expect(b.cobros).toHaveLength(1);
    expect(b.iniciadas).toEqual(['a']);

    await esperar(ATASCO_MS + 1000);
    expect(b.motor.instantanea()).toMatchObject({ error: ERROR_PISTA, sonando: false, actual: { id: 'a' } });
    expect(b.medio.paused).toBe(true);
    await esperar(SALTO_TRAS_FALLO_MS);
    expect(b.motor.instantanea()).toMatchObject({ error: null, sonando: true, actual: { id: 'b' } });
    expect(b.cobros.map((c) => c.id)).toEqual(['a', 'b']);
    expect(b.motor.contadores()).toMatchObject({ inicios: 3, atascos: 2, reintentos: 1, saltos: 1, retomadas: 0 });
  });

  it('un play() que nunca contesta también se recarga y luego se salta; con "todas" la última vuelve a la primera', async () => {
    const b = banco({ repetir: 'todas' });
    b.medio.play.mockImplementation(() => {
      b.medio.paused = false;
      return new Promise<void>(() => {});
    });
    await conCola(b, ['a', 'b'], 1);
    await esperar(ATASCO_MS + 1000);
    expect(b.medio.fuentes).toHaveLength(2);
    expect(b.motor.instantanea().preparando).toBe(true);
    await esperar(ATASCO_MS + 1000);
    expect(b.motor.instantanea()).toMatchObject({ error: ERROR_PISTA, preparando: false });
    // nothing is busy any more: the guest can move on at once, or it moves on by itself
    await esperar(SALTO_TRAS_FALLO_MS);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, preparando: true });
    expect(b.iniciadas).toEqual([]);
  });

  it('mientras el elemento no sabe nada de la fuente espera más; una página ocupada no cuenta como atasco', async () => {
    const b = banco();
    b.medio.readyState = 0;
    await conCola(b, ['a', 'b'], 0);
    await esperar(ATASCO_SIN_DATOS_MS - 2000);
    expect(b.medio.fuentes).toHaveLength(1);
    await esperar(3000);
    expect(b.medio.fuentes).toHaveLength(2);

    // a page held for ten seconds checks once in that time: that is one check, not ten
    b.medio.readyState = 4;
    b.medio.dispatchEvent(new Event('loadedmetadata'));
    await esperar(1000);
    vi.setSystemTime(Date.now() + 10_000);
    await esperar(2000);
    expect(b.motor.contadores().atascos).toBe(1);
    await esperar(ATASCO_MS);
    expect(b.motor.contadores()).toMatchObject({ atascos: 2, reintentos: 1, saltos: 1 });
  });

  it.each([
    ['el primer arranque de la página, que carga los decodificadores', false, ATASCO_PRIMER_ARRANQUE_MS],
    ['un arranque después de otro que sonó', true, ATASCO_SIN_DATOS_MS],
  ])('sin datos de la fuente, %s se recarga a su plazo y no antes; el reintento, al plazo de siempre', async (_, antesSono, limite) => {
    const b = banco();
    // the element never learns anything of the source and its play() never answers
    const atascar = () => {
      b.medio.readyState = 0;
      b.medio.play.mockImplementation(() => {
        b.medio.paused = false;
        return new Promise<void>(() => {});
      });
    };
    if (antesSono) {
      await conCola(b, ['a', 'b'], 0);
      atascar();
      b.motor.irA(1);
    } else {
      atascar();
      await conCola(b, ['a', 'b'], 0);
    }
    await esperar(0);
    const cargas = b.medio.fuentes.length;
    await esperar(limite - 1000);
    expect(b.medio.fuentes).toHaveLength(cargas);
    await esperar(2000);
    expect(b.medio.fuentes).toHaveLength(cargas + 1);
    expect(b.motor.contadores()).toMatchObject({ atascos: 1, reintentos: 1 });

    // The retry stalls too: it is given up at the usual time, whichever start it was.
    await esperar(ATASCO_SIN_DATOS_MS + 1000);
    expect(b.motor.contadores()).toMatchObject({ atascos: 2, saltos: 1 });
    expect(b.motor.instantanea()).toMatchObject({ error: ERROR_PISTA });
  });

  it('una búsqueda que no termina espera el plazo largo y luego se recarga en la misma posición', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    await esperar(0);
    b.medio.avanzar(26, 90);
    Object.assign(b.medio, { seeking: true });
    await esperar(ATASCO_SIN_DATOS_MS - 2000);
    expect(b.medio.fuentes).toHaveLength(1);
    await esperar(3000);
    expect(b.medio.fuentes).toHaveLength(2);
    expect(b.motor.instantanea()).toMatchObject({ preparando: true, tiempo: 26, actual: { id: 'a' } });
    expect(b.motor.contadores()).toMatchObject({ atascos: 1, reintentos: 1 });
  });

  it.each([
    ['pausada por el huésped', (b: Banco) => b.motor.alternar()],
    ['avanzando', (b: Banco) => setInterval(() => b.medio.avanzar(b.medio.currentTime + 1, 300), 1000)],
    ['al final', (b: Banco) => Object.assign(b.medio, { ended: true })],
  ])('no se toca una pista %s', async (_, hacer) => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    await esperar(0);
    hacer(b);
    await esperar(ATASCO_MS * 4);
    expect(b.medio.fuentes).toEqual(['http://x/m/a.mp3']);
    expect(b.motor.instantanea().actual?.id).toBe('a');
    expect(b.motor.contadores().atascos).toBe(0);
  });
});

const sesion = (parcial: Partial<SesionReproductor>): SesionReproductor => ({
  cola: [pista('a'), pista('b'), pista('c')],
  indice: 1,
  tiempo: 42,
  sonando: true,
  solicitud: 's-1',
  cobrada: true,
  retomadas: 0,
  ...parcial,
});

// A motor that takes up the session before it has an element, as the page does.
function retomado(s: SesionReproductor, extra: Partial<OpcionesReproductor> = {}) {
  const cobros: { id: string; solicitud: string }[] = [];
  const iniciadas: string[] = [];
  const motor = new MotorReproductor({
    urlDe: (p) => `http://x${p.ruta}`,
    antesDeReproducir: async (p, solicitud) => {
      cobros.push({ id: p.id, solicitud });
    },
    alIniciar: (p) => iniciadas.push(p.id),
    ...extra,
  });
  motor.retomar(s);
  const medio = new MedioFalso();
  motor.conectar(medio as unknown as ElementoMedio);
  return { motor, medio, cobros, iniciadas };
}

describe('sesión tras perder la página', () => {
  it('sigue la misma pista en la misma posición sin cobrarla ni anunciarla otra vez', async () => {
    const r = retomado(sesion({}));
    await calma();
    expect(r.medio.fuentes).toEqual(['http://x/m/b.mp3']);
    expect(r.medio.play).not.toHaveBeenCalled();
    r.medio.dispatchEvent(new Event('loadedmetadata'));
    await calma();
    expect(r.medio.currentTime).toBe(42);
    expect(r.motor.instantanea()).toMatchObject({ indice: 1, actual: { id: 'b' }, sonando: true, preparando: false });
    expect(r.cobros).toEqual([]);
    expect(r.iniciadas).toEqual([]);
    expect(r.motor.sesion()).toMatchObject({ solicitud: 's-1', cobrada: true, retomadas: 1, sonando: true });
    // once it played on well past where it was resumed, a later loss resumes it again
    r.medio.avanzar(42 + 25, 200);
    expect(r.motor.sesion().retomadas).toBe(0);
    // the queue goes on as before
    r.medio.terminar();
    await calma();
    expect(r.motor.instantanea().actual?.id).toBe('c');
    expect(r.cobros).toHaveLength(1);
  });

  it.each([
    ['un arranque sin cobrar cobra con la misma solicitud', { cobrada: false }, 'b', [{ id: 'b', solicitud: 's-1' }], true],
    ['una pista que perdió la página dos veces seguidas deja paso a la siguiente', { retomadas: 1 }, 'c', [{ id: 'c' }], true],
    ['una pausada vuelve pausada en su posición', { sonando: false }, 'b', [], false],
  ] as const)('%s', async (_, parcial, actual, cobros, suena) => {
    const r = retomado(sesion(parcial));
    await calma();
    r.medio.dispatchEvent(new Event('loadedmetadata'));
    await calma();
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: actual }, sonando: suena, preparando: false });
    expect(r.cobros).toMatchObject(cobros);
    expect(r.medio.play).toHaveBeenCalledTimes(suena ? 1 : 0);
    if (actual === 'b') expect(r.medio.currentTime).toBe(42);
  });

  // A track left behind after losing the page twice was charged (or its charge may have gone
  // through): it never starts again by itself, which would charge it a second time.
  it.each<[string, Partial<SesionReproductor>, Repetir, string | null]>([
    ['la última de la cola: la cola se queda quieta', { indice: 2 }, 'no', null],
    ['la única, con la cola repitiéndose', { cola: [pista('a')], indice: 0 }, 'todas', null],
    ['la última, con la cola repitiéndose: vuelve a la primera', { indice: 2 }, 'todas', 'a'],
  ])('una pista que perdió la página dos veces no vuelve a empezar: %s', async (_, parcial, repetir, siguiente) => {
    const r = retomado(sesion({ retomadas: 1, ...parcial }), { repetir });
    await calma();
    r.medio.dispatchEvent(new Event('loadedmetadata'));
    await calma();
    const saltada = parcial.cola ? 'a' : 'c';
    expect(r.motor.retomadaHecha()).toEqual({ tipo: 'salto', titulo: `Título ${saltada}` });
    expect(r.motor.instantanea().actual?.id ?? null).toBe(siguiente);
    expect(r.cobros.map((c) => c.id)).toEqual(siguiente ? [siguiente] : []);
    expect(r.medio.fuentes.filter((f) => f.endsWith(`/${saltada}.mp3`))).toEqual([]);
    expect(r.motor.sesion()).toMatchObject(siguiente ? {} : { indice: -1, solicitud: null });
    expect(r.motor.instantanea().cola).toHaveLength(parcial.cola ? 1 : 3);
  });

  it.each([
    ['la siguió', {}, 'retomando', 'siguio'],
    ['estaba en pausa: la retomó quieta', { sonando: false }, 'quieta', 'quieta'],
    ['no había canción', { indice: -1 }, 'nada', 'nada'],
  ] as const)('dice qué hizo con la música una vez que lo hizo: %s', async (_, parcial, antes, despues) => {
    const r = retomado(sesion(parcial));
    expect(r.motor.retomadaHecha()).toEqual({ tipo: antes });
    await calma();
    r.medio.dispatchEvent(new Event('loadedmetadata'));
    await calma();
    expect(r.motor.retomadaHecha()).toEqual({ tipo: despues });
  });

  it('con orden al azar, la que se deja atrás no es la que sigue', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const r = retomado(sesion({ retomadas: 1 }), { aleatorio: true });
    await calma();
    expect(r.motor.instantanea().actual?.id).not.toBe('b');
    expect(r.cobros.map((c) => c.id)).not.toContain('b');
  });
});

// The element's source cannot play when it is loaded: the file is gone (a drive pulled, a file
// removed), as the web view says it, with its error and a play() that rejects.
function sinArchivo(b: { medio: MedioFalso }, falta: (src: string) => boolean) {
  const tocar = b.medio.play.getMockImplementation()!;
  b.medio.play.mockImplementation(() => {
    if (!falta(b.medio.src)) return tocar();
    b.medio.fallar();
    return Promise.reject(new DOMException('The operation is not supported.', 'NotSupportedError'));
  });
  return () => b.medio.play.mockImplementation(tocar);
}

describe('una canción que no se puede tocar', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const esperar = (ms: number) => vi.advanceTimersByTimeAsync(ms);
  const deB = (src: string) => src.endsWith('/b.mp3');

  // Three songs queued, the first playing; the second cannot play when its turn comes. The
  // program says a track the server no longer has by its code: its words may be any.
  const RETIRADA = 'Otras palabras: el proveedor ya no tiene esta canción.';
  it.each([
    { caso: 'su archivo ya no está', error: ERROR_PISTA, cobrada: true },
    { caso: 'su archivo se pierde mientras suena', error: ERROR_PISTA, cobrada: true },
    { caso: 'el servidor ya no la tiene', error: RETIRADA, cobrada: false },
  ])('$caso: se dice cuál, y una vez leído suena la siguiente', async ({ caso, error, cobrada }) => {
    const b = banco({
      urlDe: (p) =>
        caso === 'el servidor ya no la tiene' && p.id === 'b'
          ? Promise.reject(new FalloConCodigo(RETIRADA, CODIGOS.stream_remoto.medioRetirado))
          : `http://x${p.ruta}`,
    });
    await conCola(b, ['a', 'b', 'c'], 0);
    if (caso === 'su archivo ya no está') sinArchivo(b, deB);
    b.medio.terminar();
    await esperar(0);
    if (caso === 'su archivo se pierde mientras suena') {
      expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true });
      b.medio.fallar();
    }
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error, sonando: false, preparando: false });
    // the guest reads which song did not play before anything else starts
    await esperar(SALTO_TRAS_FALLO_MS - 100);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error });
    expect(b.medio.fuentes.filter((f) => f.endsWith('/c.mp3'))).toEqual([]);
    await esperar(100);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'c' }, sonando: true, error: null, indice: 2 });
    expect(b.cobros.map((c) => c.id)).toEqual(cobrada ? ['a', 'b', 'c'] : ['a', 'c']);
    // the song that failed is never loaded again, nor taken for a stalled one
    expect(b.medio.fuentes.filter(deB).length).toBeLessThanOrEqual(1);
    expect(b.motor.contadores().atascos).toBe(0);
    expect(b.motor.instantanea().cola.map((p) => p.id)).toEqual(['a', 'b', 'c']);
  });

  // The element's own failure cannot tell a file that is gone from a format it cannot play: the
  // host is asked, and the guest reads that one answer for the whole notice time.
  it.each([
    { caso: 'el archivo ya no está', respuesta: () => Promise.resolve(true), error: ERROR_ARCHIVO_FALTA, espera: 0 },
    { caso: 'el archivo está: su formato no se puede tocar', respuesta: () => Promise.resolve(false), error: ERROR_PISTA, espera: 0 },
    { caso: 'la consulta falla', respuesta: () => Promise.reject(new TypeError('Load failed')), error: ERROR_PISTA, espera: 0 },
    { caso: 'la consulta no responde', respuesta: () => new Promise<boolean>(() => {}), error: ERROR_PISTA, espera: CONSULTA_ARCHIVO_MS },
  ])('por qué no se pudo tocar: $caso', async ({ respuesta, error, espera }) => {
    const preguntas: [string, string][] = [];
    const b = banco({
      archivoFalta: (p, url) => {
        preguntas.push([p.id, url]);
        return respuesta();
      },
    });
    await conCola(b, ['a', 'b', 'c'], 0);
    sinArchivo(b, deB);
    const errores: (string | null)[] = [];
    b.motor.suscribir(() => {
      const e = b.motor.instantanea().error;
      if (errores.length === 0 || e !== errores.at(-1)) errores.push(e);
    });
    b.medio.terminar();
    await esperar(espera);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error, sonando: false, preparando: false });
    await esperar(SALTO_TRAS_FALLO_MS - 1);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error });
    await esperar(1);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'c' }, sonando: true, error: null });
    expect(errores).toEqual([null, error, null]);
    expect(preguntas).toEqual([['b', 'http://x/m/b.mp3']]);
  });

  it('lo que el cliente elige mientras se averigua por qué no sonó pasa primero', async () => {
    let responder: (falta: boolean) => void = () => {};
    const b = banco({ archivoFalta: () => new Promise<boolean>((r) => (responder = r)) });
    await conCola(b, ['a', 'b', 'c'], 0);
    sinArchivo(b, deB);
    b.medio.terminar();
    await esperar(0);
    expect(b.motor.tocar(pista('a'))).toBe(true);
    await esperar(0);
    responder(true);
    await esperar(SALTO_TRAS_FALLO_MS * 2);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: true, error: null });
  });

  // Five songs queued, the first playing; some of the others cannot play when their turn comes
  // (their files deleted, the drive with the music pulled, the server no longer has them). The
  // queue goes on to the next one that plays, however many in a row cannot, each said for the
  // whole notice time; after the last it is idle, for ambient music and guests' requests. No
  // song is loaded, nor charged, twice on the way, and one the server no longer has is never
  // charged.
  interface EnFila {
    caso: string;
    faltan?: string[];
    retiradas?: string[];
    repetir?: Repetir;
    aleatorio?: boolean;
    suenan: string[];
  }
  it.each<EnFila>([
    { caso: 'la segunda y la tercera', faltan: ['b', 'c'], suenan: ['d', 'e'] },
    { caso: 'tres seguidas', faltan: ['b', 'c', 'd'], suenan: ['e'] },
    { caso: 'la segunda, la tercera y la última', faltan: ['b', 'c', 'e'], suenan: ['d'] },
    { caso: 'todas las que siguen a la primera', faltan: ['b', 'c', 'd', 'e'], suenan: [] },
    { caso: 'la segunda y la tercera, que el servidor ya no tiene', retiradas: ['b', 'c'], suenan: ['d', 'e'] },
    { caso: 'todas las que siguen, que el servidor ya no tiene', retiradas: ['b', 'c', 'd', 'e'], suenan: [] },
    // the first song's file goes too once it played: one round, and idle where it stopped
    { caso: 'todas, con la cola repitiéndose', faltan: ['a', 'b', 'c', 'd', 'e'], repetir: 'todas', suenan: [] },
    { caso: 'todas, en orden al azar', faltan: ['a', 'b', 'c', 'd', 'e'], aleatorio: true, suenan: [] },
  ])('varias seguidas que no se pueden tocar: $caso', async ({ faltan = [], retiradas = [], repetir, aleatorio, suenan }) => {
    const de = (ids: string[]) => (src: string) => ids.some((id) => src.endsWith(`/${id}.mp3`));
    const b = banco({
      repetir,
      aleatorio,
      urlDe: (p) => (retiradas.includes(p.id) ? Promise.reject(new FalloConCodigo(RETIRADA, CODIGOS.stream_remoto.medioRetirado)) : `http://x${p.ruta}`),
      archivoFalta: async (_, url) => de(faltan)(url),
    });
    const cola = ['a', 'b', 'c', 'd', 'e'];
    await conCola(b, cola, 0);
    sinArchivo(b, de(faltan));
    b.medio.terminar();
    const sonaron: string[] = [];
    const fallaron: string[] = [];
    for (let vuelta = 0; vuelta < 2 * cola.length; vuelta++) {
      await esperar(0);
      const e = b.motor.instantanea();
      if (e.dejada || !e.actual) break;
      if (!e.error) {
        if (!e.sonando) break;
        sonaron.push(e.actual.id);
        b.medio.terminar();
        continue;
      }
      // said, and nothing else starts while the guest reads it
      const id = e.actual.id;
      fallaron.push(id);
      expect(e.error).toBe(retiradas.includes(id) ? RETIRADA : ERROR_ARCHIVO_FALTA);
      const fuentes = b.medio.fuentes.length;
      await esperar(SALTO_TRAS_FALLO_MS - 1);
      expect(b.motor.instantanea()).toMatchObject({ actual: { id }, error: e.error, dejada: false });
      expect(b.medio.fuentes).toHaveLength(fuentes);
      await esperar(1);
    }
    expect(sonaron).toEqual(suenan);
    expect([...fallaron].sort()).toEqual([...faltan, ...retiradas].sort());
    // each loaded and charged once on the way: only the one that played before comes back
    const cargas = b.medio.fuentes.map((f) => f.slice('http://x/m/'.length, -'.mp3'.length));
    expect(cargas.filter((id) => retiradas.includes(id))).toEqual([]);
    expect(new Set(cargas.slice(1)).size).toBe(cargas.length - 1);
    const cobros = b.cobros.map((c) => c.id);
    expect(new Set(cobros.slice(1)).size).toBe(cobros.length - 1);
    expect(cobros.filter((id) => retiradas.includes(id))).toEqual([]);
    if (suenan.length > 0) return;

    // Nothing after the last: idle, for good, with its reason on screen.
    const e = b.motor.instantanea();
    expect(e).toMatchObject({ actual: { id: fallaron.at(-1) }, dejada: true, sonando: false, preparando: false });
    expect(e.error).not.toBeNull();
    expect(reproductorOcioso(e)).toBe(true);
    expect(ociosoAlFinal(e)).toBe(true);
    const cargadas = b.medio.fuentes.length;
    await esperar(SALTO_TRAS_FALLO_MS * 10);
    expect(b.medio.fuentes).toHaveLength(cargadas);
    expect(b.motor.instantanea()).toBe(e);
    // a guest's request comes in and plays at once
    const pedido = { id: 7, ruta: '/m/p.mp3', titulo: 'Pedida', artista: '', sin_cobro: true };
    pedidosOfrecer([pedido], [], b.motor, reproductorOcioso(e), new Set());
    await esperar(0);
    expect(b.motor.instantanea()).toMatchObject({ actual: { pedidoId: 7 }, sonando: true, error: null, dejada: false });
  });

  // What would stop every song keeps the song and its queue where they are, also right after a
  // song that could not play was left behind.
  const noDejaTocarB = (b: Banco) => {
    const tocar = b.medio.play.getMockImplementation()!;
    b.medio.play.mockImplementation(() =>
      b.medio.src.endsWith('/b.mp3') ? Promise.reject(new DOMException('Not allowed', 'NotAllowedError')) : tocar(),
    );
  };
  // A failure is told by its code, never by its words: the same words without the code are any
  // other failure.
  const PALABRAS_DE_RETIRADA = 'El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción.';
  const queSeQuedan: [string, Partial<OpcionesReproductor>, ((b: Banco) => void) | null, string][] = [
    ['un cobro rechazado', { antesDeReproducir: async (p) => { if (p.id === 'b') throw 'Saldo insuficiente.'; } }, null, 'Saldo insuficiente.'],
    [
      'sin conexión con el servidor',
      { urlDe: (p) => (p.id === 'b' ? Promise.reject('No se pudo conectar con el servidor: Connection refused') : `http://x${p.ruta}`) },
      null,
      'No se pudo conectar con el servidor: Connection refused',
    ],
    [
      'las palabras de una pista retirada, sin su código',
      { urlDe: (p) => (p.id === 'b' ? Promise.reject(PALABRAS_DE_RETIRADA) : `http://x${p.ruta}`) },
      null,
      PALABRAS_DE_RETIRADA,
    ],
    ['la vista web que no deja tocar', {}, noDejaTocarB, ERROR_PISTA],
  ];
  it.each(queSeQuedan.flatMap(([caso, ...resto]) => [[caso, ...resto, false] as const, [`tras una que no está, ${caso}`, ...resto, true] as const]))(
    '%s no se salta: la cola espera con su error',
    async (_, opciones, preparar, error, trasOtra) => {
      const b = banco(opciones);
      await conCola(b, trasOtra ? ['a', 'x', 'b', 'c'] : ['a', 'b', 'c'], 0);
      sinArchivo(b, (src) => src.endsWith('/x.mp3'));
      preparar?.(b);
      b.medio.terminar();
      await esperar(SALTO_TRAS_FALLO_MS * 4);
      expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error, sonando: false, dejada: false });
      expect(b.medio.fuentes.filter((f) => f.endsWith('/c.mp3'))).toEqual([]);
      expect(reproductorOcioso(b.motor.instantanea())).toBe(false);
      // nothing is charged again by itself while it waits
      expect(b.cobros.filter((c) => c.id === 'b').length).toBeLessThanOrEqual(1);
    },
  );

  it('tras la última que no se puede tocar la rockola queda ociosa: la música de ambiente o un pedido entran', async () => {
    const b = banco();
    await conCola(b, ['a', 'b'], 0);
    const devolver = sinArchivo(b, deB);
    b.medio.terminar();
    await esperar(0);
    expect(reproductorOcioso(b.motor.instantanea())).toBe(false);
    await esperar(SALTO_TRAS_FALLO_MS);
    const e = b.motor.instantanea();
    expect(e).toMatchObject({ actual: { id: 'b' }, error: ERROR_PISTA, dejada: true });
    expect(ociosoAlFinal(e)).toBe(true);

    devolver();
    const pedido = { id: 7, ruta: '/m/p.mp3', titulo: 'Pedida', artista: '', sin_cobro: true };
    pedidosOfrecer([pedido], [], b.motor, reproductorOcioso(e), new Set());
    await esperar(0);
    expect(b.motor.instantanea()).toMatchObject({ actual: { pedidoId: 7 }, sonando: true, error: null, dejada: false });
  });

  // A queue read back after a crash whose song's file went with it, and maybe the files of the
  // songs after it too, goes on the same way.
  it.each([
    { caso: 'la que seguía sí está', faltan: [] as string[], suena: 'c' },
    { caso: 'la que seguía tampoco', faltan: ['c'], suena: 'd' },
    { caso: 'ninguna de las que siguen', faltan: ['c', 'd'], suena: null },
  ])('una cola retomada tras una caída cuya canción ya no se puede tocar sigue: $caso', async ({ faltan, suena }) => {
    const r = retomado(sesion({ cola: ['a', 'b', 'c', 'd'].map(pista) }));
    sinArchivo(r, (src) => faltan.some((id) => src.endsWith(`/${id}.mp3`)));
    await esperar(0);
    r.medio.fallar();
    await esperar(0);
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, error: ERROR_PISTA, preparando: false });
    await esperar(SALTO_TRAS_FALLO_MS * (faltan.length + 1));
    const e = r.motor.instantanea();
    if (suena) {
      expect(e).toMatchObject({ actual: { id: suena }, sonando: true, error: null });
      expect(r.cobros.map((c) => c.id)).toEqual([...faltan, suena]);
    } else {
      expect(e).toMatchObject({ actual: { id: 'd' }, dejada: true, error: ERROR_PISTA });
      expect(ociosoAlFinal(e)).toBe(true);
    }
    const cargas = r.medio.fuentes.map((f) => f.slice('http://x/m/'.length, -'.mp3'.length));
    expect(cargas).toEqual(['b', ...faltan, ...(suena ? [suena] : [])]);
  });

  // It may be what kills the page, and it had been charged: it never starts again by itself.
  it('la que se dejó atrás por perder la página dos veces no vuelve aunque las demás no se puedan tocar', async () => {
    const r = retomado(sesion({ retomadas: 1 }), { repetir: 'todas' });
    sinArchivo(r, (src) => !src.endsWith('/b.mp3'));
    await esperar(SALTO_TRAS_FALLO_MS * 6);
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, dejada: true, error: ERROR_PISTA });
    expect(r.medio.fuentes.map((f) => f.slice('http://x/m/'.length, -'.mp3'.length))).toEqual(['c', 'a']);
    expect(r.cobros.map((c) => c.id)).toEqual(['c', 'a']);
  });
});

describe('la posición de la canción retomada', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const esperar = (ms: number) => vi.advanceTimersByTimeAsync(ms);
  const metadatos = (m: MedioFalso) => {
    m.readyState = 4;
    m.dispatchEvent(new Event('loadedmetadata'));
  };

  // A server song through the relay on a loaded machine: its source lets the element reach the
  // place only seconds after its metadata, or the seek itself takes longer than a stalled start
  // is given, or the metadata comes after the first start's limit and the start is loaded again.
  it.each<[string, (m: MedioFalso) => void, number, (m: MedioFalso) => void, number]>([
    [
      'la fuente deja ir a su lugar sólo más tarde',
      (m) => {
        m.buscable = 0;
        metadatos(m);
      },
      8000,
      (m) => {
        m.buscable = Infinity;
        m.dispatchEvent(new Event('progress'));
      },
      1,
    ],
    [
      'la búsqueda tarda más que el plazo de un arranque atascado',
      (m) => {
        m.retenerBusquedas = true;
        metadatos(m);
      },
      ATASCO_PRIMER_ARRANQUE_MS + 2000,
      (m) => m.soltarBusqueda(),
      1,
    ],
    [
      'los metadatos llegan después del plazo del primer arranque',
      (m) => {
        m.readyState = 0;
      },
      ATASCO_PRIMER_ARRANQUE_MS + 2000,
      metadatos,
      2,
    ],
  ])('%s: sigue donde iba, callada hasta llegar', async (_, frenar, espera, soltar, cargas) => {
    const r = retomado(sesion({}));
    await esperar(0);
    frenar(r.medio);
    await esperar(espera);
    expect(r.medio.play).not.toHaveBeenCalled();
    expect(r.motor.retomadaHecha()).toEqual({ tipo: 'retomando' });
    // a fall meanwhile keeps the place
    expect(r.motor.sesion()).toMatchObject({ indice: 1, tiempo: 42 });
    soltar(r.medio);
    await esperar(1000);
    expect(r.medio.currentTime).toBe(42);
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true, preparando: false, error: null });
    expect(r.motor.retomadaHecha()).toEqual({ tipo: 'siguio' });
    expect(r.medio.fuentes).toHaveLength(cargas);
    expect(r.cobros).toEqual([]);
  });

  // The web view, on a loaded machine, may settle a load's length as unknown: the whole track is
  // in, yet the element tells 0 as its length and lets no seek anywhere, for as long as that load
  // lasts. Loaded again, it works the length out.
  it('una carga que dio su longitud por desconocida se carga otra vez y sigue donde iba', async () => {
    const r = retomado(sesion({}));
    await esperar(0);
    Object.assign(r.medio, { networkState: 1, duration: 0, buscable: 0 });
    metadatos(r.medio);
    await esperar(POSICION_RECARGA_MS + 1000);
    expect(r.medio.fuentes).toEqual(['http://x/m/b.mp3', 'http://x/m/b.mp3']);
    expect(r.medio.play).not.toHaveBeenCalled();
    Object.assign(r.medio, { duration: 240, buscable: 240 });
    metadatos(r.medio);
    await esperar(1000);
    expect(r.medio.currentTime).toBe(42);
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true, preparando: false, error: null });
    expect(r.motor.retomadaHecha()).toEqual({ tipo: 'siguio' });
    expect(r.cobros).toEqual([]);
  });

  // A source still on its way is waited for, never loaded again; a whole one whose loads never
  // tell a length is loaded again a few times at most.
  it.each<[string, Partial<MedioFalso>, [number, number]]>([
    ['una fuente que aún llega y no deja ir a ninguna parte', { buscable: 0 }, [1, 1]],
    ['una fuente entera cuyas cargas nunca saben su longitud', { networkState: 1, duration: 0, buscable: 0 }, [2, 4]],
  ])('%s: la canción empieza de nuevo y así se dice', async (_, fuente, [menos, mas]) => {
    const r = retomado(sesion({}));
    await esperar(0);
    Object.assign(r.medio, fuente);
    metadatos(r.medio);
    await esperar(POSICION_PLAZO_MS - 1000);
    expect(r.medio.play).not.toHaveBeenCalled();
    await esperar(2000);
    expect(r.medio.fuentes.length).toBeGreaterThanOrEqual(menos);
    expect(r.medio.fuentes.length).toBeLessThanOrEqual(mas);
    expect(r.motor.retomadaHecha()).toEqual({ tipo: 'reinicio' });
    expect(r.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true, error: null });
    r.medio.avanzar(1.5, 200);
    // what is saved is where it plays now, on the same start and its charge
    expect(r.motor.sesion()).toMatchObject({ indice: 1, tiempo: 1.5, solicitud: 's-1', cobrada: true });
    expect(r.cobros).toEqual([]);
    expect(r.iniciadas).toEqual([]);
  });
});

// The element ends once it has handed the audio graph its last sound, about a second before that
// sound has come out; `fuenteVaciar` answers once it has.
describe('el final de una canción', () => {
  let finales: (() => void)[] = [];
  let oido = 0;
  beforeEach(() => {
    finales = [];
    vi.mocked(fuenteVaciar).mockImplementation(() => new Promise<void>((listo) => finales.push(listo)));
    vi.mocked(posicionOida).mockImplementation(() => oido);
    vi.mocked(fuenteEnchufar).mockClear();
  });
  afterEach(() => {
    vi.mocked(fuenteVaciar).mockImplementation(() => Promise.resolve());
    vi.mocked(posicionOida).mockImplementation((m) => (m as ElementoMedio).currentTime);
    vi.useRealTimers();
  });
  const fuente = (id: string) => `http://x/m/${id}.mp3`;

  // Track a, 12 s long, ends while the sound of its 11th second comes out.
  async function terminada(ids: string[], extra: Partial<OpcionesReproductor> = {}) {
    const b = banco(extra);
    await conCola(b, ids, 0);
    oido = 10.5;
    b.medio.avanzar(11.5, 12);
    oido = 11;
    b.medio.avanzar(12, 12);
    b.medio.terminar();
    await calma();
    return b;
  }

  it.each([
    ['sin fundido', 0, []],
    // with a fade of 2 s the level is where the sound heard is: 0.75 at 10.5 s, not the 0.25 of
    // the element's 11.5 s, and it reaches 0 with the last sound
    ['con fundido', 2, [0.75, 0.5, 0.25, 0]],
  ])('la siguiente entra solo cuando el final salió del grafo; mientras, la canción suena y su reloj sigue lo oído (%s)', async (_, fundidoSeg, niveles) => {
    vi.useFakeTimers();
    const b = await terminada(['a', 'b'], { fundidoSeg, volumen: 0.7 });
    const soltadas = vi.mocked(fuenteSoltar).mock.calls.length;
    expect(b.medio.fuentes).toEqual([fuente('a')]);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: true, tiempo: 11, duracion: 12 });
    oido = 11.5;
    await vi.advanceTimersByTimeAsync(250);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: true, tiempo: 11.5 });
    expect([b.medio.fuentes.length, vi.mocked(fuenteSoltar).mock.calls.length]).toEqual([1, soltadas]);
    finales[0]();
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a'), fuente('b')]);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'b' }, sonando: true });
    expect(vi.mocked(fundidoAplicar).mock.calls.map((c) => c[0])).toEqual(niveles);
    // the level and mute of the element are the player's throughout
    expect([b.medio.volume, b.medio.muted]).toEqual([0.7, false]);
    expect(b.cobros.map((c) => c.id)).toEqual(['a', 'b']);
  });

  it('la última de la cola termina de oírse antes de quedar ociosa, y su reloj llega al final', async () => {
    const b = await terminada(['a']);
    expect(reproductorOcioso(b.motor.instantanea())).toBe(false);
    finales[0]();
    await calma();
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: false, tiempo: 12 });
    expect(reproductorOcioso(b.motor.instantanea())).toBe(true);
  });

  it.each([
    ['el siguiente', (b: Banco) => b.motor.siguiente(), 'b'],
    ['ir a otra de la cola', (b: Banco) => b.motor.irA(2), 'c'],
    ['tocar una que no estaba', (b: Banco) => b.motor.tocar(pista('z')), 'z'],
  ])('%s mientras sale el final corta en el acto; el final que llega tarde no mueve nada', async (_, accion, id) => {
    const b = await terminada(['a', 'b', 'c']);
    accion(b);
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a'), fuente(id)]);
    finales[0]();
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a'), fuente(id)]);
    expect(b.motor.instantanea().actual?.id).toBe(id);
    expect(b.cobros.map((c) => c.id)).toEqual(['a', id]);
  });

  it('una pausa mientras sale el final lo retiene; al seguir sale y luego viene la siguiente, sin cobrar otra vez', async () => {
    const b = await terminada(['a', 'b']);
    const soltadas = vi.mocked(fuenteSoltar).mock.calls.length;
    b.motor.alternar();
    expect(vi.mocked(fuenteSoltar).mock.calls.length).toBe(soltadas + 1);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: false });
    // the graph answers, since its source was unplugged: nothing moves
    finales[0]();
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a')]);
    b.motor.alternar();
    await calma();
    expect(fuenteEnchufar).toHaveBeenCalledTimes(1);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: true });
    expect(finales).toHaveLength(2);
    finales[1]();
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a'), fuente('b')]);
    expect(b.cobros.map((c) => c.id)).toEqual(['a', 'b']);
  });

  it('anterior mientras sale el final vuelve al principio de la misma, sin cobrarla ni cargarla otra vez', async () => {
    const b = await terminada(['a', 'b']);
    const plays = b.medio.play.mock.calls.length;
    b.motor.anterior();
    await calma();
    expect(b.medio.busquedas.at(-1)).toBe(0);
    expect(b.medio.play.mock.calls.length).toBe(plays + 1);
    finales[0]();
    await calma();
    expect(b.medio.fuentes).toEqual([fuente('a')]);
    expect(b.motor.instantanea()).toMatchObject({ actual: { id: 'a' }, sonando: true });
    expect(b.cobros).toHaveLength(1);
  });
});

describe('sonido y fundido', () => {
  it('volumen y silencio llegan al medio; el volumen queda entre 0 y 1', () => {
    const b = banco({ volumen: 0.5, silenciado: true });
    expect([b.medio.volume, b.medio.muted]).toEqual([0.5, true]);
    b.motor.setVolumen((v) => v + 0.7);
    expect(b.medio.volume).toBe(1);
    b.motor.setVolumen(-3);
    expect(b.medio.volume).toBe(0);
    b.motor.setVolumen(NaN);
    expect(b.motor.instantanea().volumen).toBe(0);
    b.motor.setSilenciado((s) => !s);
    expect(b.medio.muted).toBe(false);
    b.motor.setRepetir('');
    expect(b.motor.instantanea().repetir).toBe('no');
    b.motor.setRepetir('todas');
    b.motor.setRepetir('cualquiera');
    expect(b.motor.instantanea().repetir).toBe('no');
  });

  // The web view has been seen to mute the element by itself; the player's levels hold, and
  // its own changes are not taken for someone else's.
  it.each([
    ['lo silencia', false, (m: MedioFalso) => (m.muted = true)],
    ['le cambia el volumen', false, (m: MedioFalso) => (m.volume = 1)],
    ['le quita el silencio', true, (m: MedioFalso) => (m.muted = false)],
  ])('un cambio del sonido que el reproductor no hizo se deshace: la vista %s', async (_, silenciado, cambio) => {
    const b = banco({ volumen: 0.45, silenciado });
    await conCola(b, ['a'], 0);
    cambio(b.medio);
    b.medio.dispatchEvent(new Event('volumechange'));
    expect([b.medio.volume, b.medio.muted]).toEqual([0.45, silenciado]);
    b.motor.setVolumen(0.7);
    b.motor.setSilenciado(!silenciado);
    b.medio.dispatchEvent(new Event('volumechange'));
    expect([b.medio.volume, b.medio.muted]).toEqual([0.7, !silenciado]);
  });

  // PulseAudio keeps a stream's volume in steps of its own, and the web view answers the
  // element's volume as the server rounded it, with a volumechange.
  it('el volumen que vuelve redondeado por el servidor de sonido no se vuelve a poner', async () => {
    const b = banco({ volumen: 0.6 });
    await conCola(b, ['a'], 0);
    let puesto = b.medio.volume;
    let puestas = 0;
    Object.defineProperty(b.medio, 'volume', {
      get: () => puesto,
      set: (v: number) => {
        puestas += 1;
        puesto = (Math.round(Math.cbrt(v) * 65536) / 65536) ** 3;
        setTimeout(() => b.medio.dispatchEvent(new Event('volumechange')), 0);
      },
    });
    b.motor.setVolumen(0.45);
    for (let i = 0; i < 10; i++) await calma();
    expect(puestas).toBe(1);
    expect(puesto).toBeCloseTo(0.45, 4);
    // a change the player did not make is still undone
    puesto = 1;
    b.medio.dispatchEvent(new Event('volumechange'));
    for (let i = 0; i < 10; i++) await calma();
    expect([puestas, b.motor.instantanea().volumen]).toEqual([2, 0.45]);
  });

  it('el fundido sigue al tiempo; al apagarlo la ganancia vuelve a 1 de inmediato', async () => {
    const b = banco({ fundidoSeg: 4 });
    await conCola(b, ['a'], 0);
    b.medio.avanzar(0, 200);
    b.medio.avanzar(1, 200);
    b.medio.avanzar(198, 200);
    expect(vi.mocked(fundidoAplicar).mock.calls.map((c) => c[0])).toEqual([0, 0.5, 0.5]);
    expect(b.motor.instantanea()).toMatchObject({ tiempo: 198 });
    b.motor.fijarFundido(0);
    expect(vi.mocked(fundidoAplicar)).toHaveBeenLastCalledWith(1);
    vi.mocked(fundidoAplicar).mockClear();
    b.medio.avanzar(199, 200);
    expect(fundidoAplicar).not.toHaveBeenCalled();
  });

  // A load whose length the web view lost: its duration follows the position. The fade-out
  // goes by the track's own length, so the song is not held silent to its end.
  it.each([
    ['la pista dice su largo: el fundido sigue', 200, [0, 1, 1, 0.5]],
    ['sin largo en la pista, como antes: el del elemento', 0, [1, 1, 0, 0]],
  ])('una longitud atascada en la posición: %s', async (_, duracion, niveles) => {
    const b = banco({ fundidoSeg: 4 });
    b.motor.encolar(pistaDePrueba('a', { id: 'a', duracion }));
    b.motor.irA(0);
    await calma();
    b.medio.avanzar(0, 0.1);
    b.medio.avanzar(6, 200);
    b.medio.avanzar(30, 30);
    b.medio.avanzar(198, 198);
    expect(vi.mocked(fundidoAplicar).mock.calls.map((c) => c[0])).toEqual(niveles);
  });

  it('la duración desconocida o infinita es 0', async () => {
    const b = banco();
    await conCola(b, ['a'], 0);
    for (const [d, esperado] of [[Infinity, 0], [NaN, 0], [183.5, 183.5]]) {
      b.medio.duration = d;
      b.medio.dispatchEvent(new Event('durationchange'));
      expect(b.motor.instantanea().duracion).toBe(esperado);
    }
  });
});
