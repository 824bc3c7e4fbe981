import { ConCodigo, shellFalso } from '../pruebas/shellFalso';
import { CODIGOS } from '../puente/codigos';
import { MotorReproductor, type ElementoMedio, type SesionReproductor } from './motor';
import {
  type CambioCola,
  GUARDAR_POSICION_MS,
  TRAMO_MAXIMO,
  sesionLeer,
  sesionPorRetomar,
  sesionSeguir,
  sesionTomar,
  sesionValida,
} from './sesionGuardada';
import { pistaDelServidor, pistaDePrueba } from '../pruebas/pistas';
import type { Pista } from '../tipos/catalogo';
import { MedioFalso } from '../pruebas/medioFalso';

vi.mock('./grafoAudio', () => ({
  fundidoAplicar: vi.fn(),
  fuenteSoltar: vi.fn(() => Promise.resolve()),
  fuenteVaciar: vi.fn(() => Promise.resolve()),
  fuenteEnchufar: vi.fn(() => Promise.resolve()),
  grafoAntesDeCargar: vi.fn(() => Promise.resolve()),
  posicionOida: vi.fn((m: { currentTime: number }) => m.currentTime),
}));

const sesion: SesionReproductor = {
  cola: [pistaDePrueba(1), pistaDePrueba(2)],
  indice: 1,
  tiempo: 12.5,
  sonando: true,
  solicitud: '2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a',
  cobrada: true,
  retomadas: 0,
};

// A motor stand-in whose session the test sets and whose changes it announces.
function fuente(inicial: SesionReproductor) {
  let actual = inicial;
  const oyentes = new Set<() => void>();
  return {
    sesion: () => actual,
    suscribir: (fn: () => void) => {
      oyentes.add(fn);
      return () => oyentes.delete(fn);
    },
    cambiar(parcial: Partial<SesionReproductor>) {
      actual = { ...actual, ...parcial };
      for (const fn of oyentes) fn();
    },
  };
}

const calma = async () => {
  if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
  else await shellFalso.esperar();
};

// What the page sent the program, oldest first: the rest of the session, and the queues.
const enviadas = () => shellFalso.llamadasDe('reproductor_guardar').map((l) => l.args.sesion as SesionReproductor);
const ultima = () => enviadas().at(-1);
const cambios = () =>
  shellFalso
    .llamadasDe('reproductor_cola')
    .map((l) => ({ ...(l.args as unknown as CambioCola), pistas: JSON.parse(l.args.pistas as string) as Pista[] }));
// The queue the program holds after the changes it was sent, as it applies them.
const enElPrograma = () =>
  cambios().reduce<Pista[]>((cola, c) => {
    if (c.antes === -1) return c.pistas;
    expect(c.antes).toBe(cola.length);
    return [...cola.slice(0, c.desde), ...c.pistas, ...cola.slice(c.desde + c.quitar)];
  }, []);
// The order of what went: "c" a queue, "s" the rest.
const orden = () =>
  shellFalso.llamadas
    .filter((l) => l.cmd === 'reproductor_cola' || l.cmd === 'reproductor_guardar')
    .map((l) => (l.cmd === 'reproductor_cola' ? 'c' : 's'))
    .join('');
const { cola: _cola, ...resto } = sesion;

beforeEach(() => {
  shellFalso.reiniciar();
  shellFalso.responder('reproductor_guardar', null);
  shellFalso.responder('reproductor_cola', null);
});
afterEach(() => vi.useRealTimers());

describe('sesión guardada del reproductor', () => {
  it('la cola va sólo cuando cambia y el resto tras ella; la posición, a lo más cada dos segundos', async () => {
    vi.useFakeTimers();
    const f = fuente(sesion);
    const dejar = sesionSeguir(f);
    await calma();
    expect(cambios()).toEqual([{ desde: 0, quitar: 0, antes: -1, pistas: sesion.cola, sigue: false }]);
    expect(enviadas()).toEqual([resto]);
    f.cambiar({ tiempo: 13 });
    await calma();
    expect(enviadas()).toHaveLength(1);
    vi.advanceTimersByTime(GUARDAR_POSICION_MS);
    f.cambiar({ tiempo: 14.5 });
    f.cambiar({ indice: 0, tiempo: 0 });
    f.cambiar({ cola: [sesion.cola[0], pistaDePrueba(3)] });
    await calma();
    expect(enviadas().map((s) => [s.indice, s.tiempo])).toEqual([
      [1, 12.5],
      [1, 14.5],
      [0, 0],
      [0, 0],
    ]);
    // A position update never carries the queue; the queue's change carries what changed.
    expect(enviadas().filter((s) => 'cola' in s)).toEqual([]);
    expect(cambios()[1]).toEqual({ desde: 1, quitar: 1, antes: 2, pistas: [pistaDePrueba(3)], sigue: false });
    expect(enElPrograma()).toEqual([sesion.cola[0], pistaDePrueba(3)]);
    expect(orden()).toBe('cssscs');
    dejar();
    f.cambiar({ indice: 1 });
    await calma();
    expect(enviadas()).toHaveLength(4);
  });

  it('cada cambio del reproductor manda sólo el tramo que cambió, y el programa rehace la misma cola', async () => {
    const motor = new MotorReproductor({ urlDe: (p) => `http://x${p.ruta}` });
    const dejar = sesionSeguir(motor);
    for (let i = 1; i <= 300; i++) motor.encolar(pistaDePrueba(i));
    await calma();
    const pasos: [string, () => void][] = [
      ['una al final', () => motor.encolar(pistaDePrueba(301))],
      ['una quitada', () => motor.quitarDeCola(150)],
      ['una nueva como siguiente', () => motor.encolarVip(pistaDePrueba(302))],
      ['otra al final', () => motor.encolar(pistaDePrueba(303))],
    ];
    for (const [que, hacer] of pasos) {
      hacer();
      await calma();
      const c = cambios().at(-1)!;
      expect(c.pistas.length + c.quitar, que).toBeLessThanOrEqual(1);
      expect(enElPrograma(), que).toEqual(motor.instantanea().cola);
    }
    motor.limpiarCola();
    await calma();
    expect(cambios().at(-1)).toEqual({ desde: 0, quitar: 302, antes: 302, pistas: [], sigue: false });
    expect(enElPrograma()).toEqual([]);
    dejar();
  });

  it('el resto espera la respuesta de su cola; una cola que cambia mientras tanto va después, y tras un rechazo va entera', async () => {
    const retenidas = shellFalso.retener('reproductor_cola');
    const f = fuente(sesion);
    const dejar = sesionSeguir(f);
    await calma();
    f.cambiar({ tiempo: 20, indice: 0 });
    f.cambiar({ cola: [sesion.cola[0]] });
    f.cambiar({ cola: [sesion.cola[0], pistaDePrueba(4)], indice: 0, solicitud: null, cobrada: false });
    await calma();
    // one change on its way, nothing else
    expect(orden()).toBe('c');
    await retenidas[0].resolver(null);
    // the newest queue against the one the program holds
    expect(orden()).toBe('cc');
    expect(cambios()[1]).toMatchObject({ desde: 1, quitar: 1, antes: 2, pistas: [pistaDePrueba(4)] });
    // refused: the program holds no queue, so nothing else goes
    await retenidas[1].rechazar('La cola del reproductor no es la que tiene el programa.');
    expect(orden()).toBe('cc');
    // the next change goes whole, and the rest after its answer
    f.cambiar({ cola: [pistaDePrueba(5)] });
    await calma();
    expect(cambios()[2]).toEqual({ desde: 0, quitar: 0, antes: -1, pistas: [pistaDePrueba(5)], sigue: false });
    await retenidas[2].resolver(null);
    expect(orden()).toBe('cccs');
    expect(ultima()).toEqual({ indice: 0, tiempo: 20, sonando: true, solicitud: null, cobrada: false, retomadas: 0 });
    dejar();
  });

  // The program says a queue is too long by the code of its refusal; its words may be any, and
  // the same words without the code are any other refusal.
  it.each<[string, unknown, boolean]>([
    ['con su código', new ConCodigo('Otras palabras: no cabe.', CODIGOS.reproductor_cola.colaDemasiadoGrande), true],
    ['sólo sus palabras', 'La cola del reproductor es demasiado grande para guardarla.', false],
  ])('una cola demasiado larga (%s) no se vuelve a enviar mientras no sea más corta', async (_, rechazo, larga) => {
    const retenidas = shellFalso.retener('reproductor_cola');
    const f = fuente({ ...sesion, indice: 0, cola: [pistaDePrueba(1)] });
    const dejar = sesionSeguir(f);
    await calma();
    await retenidas[0].resolver(null);
    f.cambiar({ cola: [pistaDePrueba(1), pistaDePrueba(2)] });
    await calma();
    await retenidas[1].rechazar(rechazo);
    f.cambiar({ cola: [pistaDePrueba(1), pistaDePrueba(2), pistaDePrueba(3)] });
    await calma();
    // a longer one goes only when the refusal was not for its length, and whole
    expect(cambios()).toHaveLength(larga ? 2 : 3);
    if (!larga) {
      expect(cambios()[2]).toMatchObject({ antes: -1, pistas: f.sesion().cola });
      await retenidas[2].resolver(null);
    }
    f.cambiar({ cola: [pistaDePrueba(3)] });
    await calma();
    expect(cambios().at(-1)).toMatchObject({ pistas: [pistaDePrueba(3)] });
    dejar();
  });

  it('un tramo largo cruza en partes; el resto va tras la última, y el programa rehace la misma cola', async () => {
    const larga = Array.from({ length: 2 * TRAMO_MAXIMO + 234 }, (_, i) => pistaDePrueba(i));
    const f = fuente({ ...sesion, cola: larga });
    const dejar = sesionSeguir(f);
    await calma();
    expect(cambios().map((c) => [c.desde, c.antes, c.pistas.length, c.sigue])).toEqual([
      [0, -1, TRAMO_MAXIMO, true],
      [TRAMO_MAXIMO, TRAMO_MAXIMO, TRAMO_MAXIMO, true],
      [2 * TRAMO_MAXIMO, 2 * TRAMO_MAXIMO, 234, false],
    ]);
    expect(enElPrograma()).toEqual(larga);
    expect(orden()).toBe('cccs');
    dejar();
  });

  it('la cola que el programa ya tiene, la de la sesión que se retomó, no se vuelve a enviar', async () => {
    sesionPorRetomar(sesion);
    const tomada = sesionTomar();
    const f = fuente(tomada!);
    const dejar = sesionSeguir(f);
    await calma();
    expect(orden()).toBe('s');
    // the next change is made against it
    f.cambiar({ cola: [...sesion.cola, pistaDePrueba(7)] });
    await calma();
    expect(cambios()).toEqual([{ desde: 2, quitar: 0, antes: 2, pistas: [pistaDePrueba(7)], sigue: false }]);
    // a later player of the page does not know what the program holds: it sends its queue whole
    dejar();
    expect(sesionTomar()).toBeNull();
    const otro = sesionSeguir(fuente(sesion));
    await calma();
    expect(cambios()[1]).toMatchObject({ antes: -1 });
    otro();
  });

  const pedido = pistaDelServidor(9, { id: 's:9#31', sinCobro: true, pedidoId: 31 });
  it.each<[string, unknown]>([
    ['nada guardado', null],
    ['una lista', [sesion]],
    ['una cola con ids repetidos', { ...sesion, cola: [pistaDePrueba(1), pistaDePrueba(1)] }],
    ['una cola que no es lista', { ...sesion, cola: { id: 'x' } }],
    ['una pista sin ruta', { ...sesion, cola: [pistaDePrueba(1), { ...pistaDePrueba(2), ruta: undefined }] }],
    ['una pista sin álbum', { ...sesion, cola: [pistaDePrueba(1), { ...pistaDePrueba(2), album: undefined }] }],
    ['una pista con un título que no es texto', { ...sesion, cola: [pistaDePrueba(1), { ...pistaDePrueba(2), titulo: 2 }] }],
    ['un pedido con «sin cobro» que no es sí o no', { ...sesion, cola: [pistaDePrueba(1), { ...pedido, sinCobro: 'si' }] }],
    ['un pedido con un número que no es entero', { ...sesion, cola: [pistaDePrueba(1), { ...pedido, pedidoId: 3.5 }] }],
    ['un índice con decimales', { ...sesion, indice: 0.5 }],
    ['un índice fuera de la cola', { ...sesion, indice: 2 }],
    ['un índice bajo -1', { ...sesion, indice: -2 }],
    ['un tiempo que no es número', { ...sesion, tiempo: '3' }],
    ['un tiempo negativo', { ...sesion, tiempo: -1 }],
    ['una solicitud que no es texto', { ...sesion, solicitud: 7 }],
    ['una solicitud que el programa no hace', { ...sesion, solicitud: '../../<b>x</b>' }],
    ['una solicitud en mayúsculas', { ...sesion, solicitud: sesion.solicitud!.toUpperCase() }],
    ['sin solicitud', { ...resto, cola: sesion.cola, solicitud: undefined }],
    ['cobrada sin solicitud', { ...sesion, solicitud: null }],
    ['una solicitud sin canción actual', { ...sesion, indice: -1, cobrada: false }],
    ['retomadas negativas', { ...sesion, retomadas: -1 }],
  ])('%s no se retoma', async (_, guardada) => {
    shellFalso.responder('reproductor_leer', guardada);
    expect(await sesionLeer()).toBeNull();
  });

  it('lo que el programa guardó se lee igual; sin programa que conteste, no hay nada que retomar', async () => {
    const conPedido = { ...sesion, cola: [...sesion.cola, pedido], id: sesion.cola[1].id };
    shellFalso.responder('reproductor_leer', conPedido);
    expect(await sesionLeer()).toEqual({ ...sesion, cola: conPedido.cola });
    const quieta = { ...sesion, solicitud: null, cobrada: false, indice: -1, tiempo: 0 };
    expect(sesionValida(quieta)).toEqual(quieta);
    shellFalso.fallar('reproductor_leer', 'sin respuesta');
    expect(await sesionLeer()).toBeNull();
  });

  it('mientras se cobra un arranque la sesión enviada ya lleva su solicitud', async () => {
    const solicitudes: string[] = [];
    const motor = new MotorReproductor({
      urlDe: (p) => `http://x${p.ruta}`,
      // the charge never answers: the page is lost while it waits
      antesDeReproducir: (_, solicitud) => {
        solicitudes.push(solicitud);
        return new Promise<never>(() => {});
      },
    });
    motor.conectar(new MedioFalso({ pausaEnTarea: true }) as unknown as ElementoMedio);
    const dejar = sesionSeguir(motor);
    motor.tocar(pistaDePrueba(1));
    await calma();
    expect(solicitudes).toHaveLength(1);
    expect(ultima()).toMatchObject({ indice: 0, sonando: true, cobrada: false, solicitud: solicitudes[0] });
    dejar();
  });

  // A page lost (or a window fallen) just after the song changed came back with the new song at
  // the old one's time: the web view still reports the old song's position until the new source
  // is in place, and a charge may take seconds.
  it.each([
    ['la siguiente', (m: MotorReproductor) => m.siguiente()],
    ['otra tocada mientras suena una', (m: MotorReproductor) => m.tocar(pistaDePrueba(3))],
  ])('tras pasar a %s la posición enviada es siempre la de la canción enviada', async (_, cambiar) => {
    vi.useFakeTimers();
    let cobrar: () => void = () => {};
    let cobros = 0;
    const motor = new MotorReproductor({
      urlDe: (p) => `http://x${p.ruta}`,
      // the first start is charged at once; the next one waits for the server
      antesDeReproducir: () => (cobros++ === 0 ? Promise.resolve() : new Promise<void>((r) => (cobrar = r))),
    });
    const medio = new MedioFalso({ pausaEnTarea: true });
    motor.conectar(medio as unknown as ElementoMedio);
    motor.encolar(pistaDePrueba(1));
    motor.encolar(pistaDePrueba(2));
    motor.irA(0);
    await vi.advanceTimersByTimeAsync(0);
    const dejar = sesionSeguir(motor);
    medio.avanzar(15.74);
    await vi.advanceTimersByTimeAsync(GUARDAR_POSICION_MS);
    medio.avanzar(15.9);
    await calma();
    expect(ultima()).toMatchObject({ indice: 0, tiempo: 15.9 });
    const antes = enviadas().length;

    cambiar(motor);
    await vi.advanceTimersByTimeAsync(GUARDAR_POSICION_MS + 100);
    cobrar();
    await vi.advanceTimersByTimeAsync(0);
    medio.avanzar(0.3);
    await vi.advanceTimersByTimeAsync(0);
    const despues = enviadas().slice(antes);
    expect(despues.length).toBeGreaterThan(0);
    expect(despues.filter((s) => s.indice !== 0 && s.tiempo > 0.3)).toEqual([]);
    expect(despues.at(-1)?.indice).not.toBe(0);
    // once the new source plays, its position counts
    expect(motor.instantanea().tiempo).toBe(0.3);
    dejar();
  });
});
