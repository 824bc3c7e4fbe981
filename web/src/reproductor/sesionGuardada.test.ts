import { shellFalso } from '../pruebas/shellFalso';
import { MotorReproductor, type ElementoMedio, type SesionReproductor } from './motor';
import { GUARDAR_POSICION_MS, sesionLeer, sesionSeguir, sesionValida } from './sesionGuardada';
import { pistaDePrueba } from '../pruebas/pistas';
import { MedioFalso } from '../pruebas/medioFalso';

vi.mock('./grafoAudio', () => ({
  fundidoAplicar: vi.fn(),
  fuenteSoltar: vi.fn(() => Promise.resolve()),
  grafoAntesDeCargar: vi.fn(() => Promise.resolve()),
}));

const sesion: SesionReproductor = {
  cola: [pistaDePrueba(1), pistaDePrueba(2)],
  indice: 1,
  tiempo: 12.5,
  sonando: true,
  solicitud: 'f0e1',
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

// What the page sent the program, oldest first.
const enviadas = () => shellFalso.llamadasDe('reproductor_guardar').map((l) => l.args.sesion as SesionReproductor);
const ultima = () => enviadas().at(-1);

beforeEach(() => {
  shellFalso.reiniciar();
  shellFalso.responder('reproductor_guardar', null);
});
afterEach(() => vi.useRealTimers());

describe('sesión guardada del reproductor', () => {
  it('se envía a cada cambio de estado y la posición a lo más cada dos segundos', async () => {
    vi.useFakeTimers();
    const f = fuente(sesion);
    const dejar = sesionSeguir(f);
    await calma();
    expect(enviadas()).toEqual([sesion]);
    f.cambiar({ tiempo: 13 });
    await calma();
    expect(enviadas()).toHaveLength(1);
    vi.advanceTimersByTime(GUARDAR_POSICION_MS);
    f.cambiar({ tiempo: 14.5 });
    f.cambiar({ indice: 0, tiempo: 0 });
    f.cambiar({ cola: [pistaDePrueba(1)] });
    await calma();
    expect(enviadas().map((s) => [s.indice, s.tiempo, s.cola.length])).toEqual([
      [1, 12.5, 2],
      [1, 14.5, 2],
      [0, 0, 2],
      [0, 0, 1],
    ]);
    dejar();
    f.cambiar({ indice: 1 });
    await calma();
    expect(enviadas()).toHaveLength(4);
  });

  it.each([
    ['nada guardado', null],
    ['una cola con ids repetidos', { ...sesion, cola: [pistaDePrueba(1), pistaDePrueba(1)] }],
    ['una cola que no es lista', { ...sesion, cola: { id: 'x' } }],
    ['un índice con decimales', { ...sesion, indice: 0.5 }],
    ['un tiempo que no es número', { ...sesion, tiempo: '3' }],
    ['una solicitud que no es texto', { ...sesion, solicitud: 7 }],
    ['retomadas negativas', { ...sesion, retomadas: -1 }],
  ])('%s no se retoma', async (_, guardada) => {
    shellFalso.responder('reproductor_leer', guardada);
    expect(await sesionLeer()).toBeNull();
  });

  it('lo que el programa guardó se lee igual; sin programa que conteste, no hay nada que retomar', async () => {
    shellFalso.responder('reproductor_leer', sesion);
    expect(await sesionLeer()).toEqual(sesion);
    expect(sesionValida({ ...sesion, solicitud: null })).toEqual({ ...sesion, solicitud: null });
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
