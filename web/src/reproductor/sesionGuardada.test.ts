import { MotorReproductor, type SesionReproductor } from './motor';
import { GUARDAR_POSICION_MS, sesionLeer, sesionSeguir } from './sesionGuardada';
import { pistaDePrueba } from '../pruebas/pistas';

vi.mock('./grafoAudio', () => ({ fundidoAplicar: vi.fn(), fuenteSoltar: vi.fn() }));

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

beforeEach(() => sessionStorage.clear());
afterEach(() => vi.useRealTimers());

describe('sesión guardada del reproductor', () => {
  it('lo que se sigue se lee igual; la posición se escribe a cada cambio de estado y a lo más cada dos segundos', () => {
    vi.useFakeTimers();
    const f = fuente(sesion);
    const dejar = sesionSeguir(f);
    expect(sesionLeer()).toEqual(sesion);
    f.cambiar({ tiempo: 13 });
    expect(sesionLeer()?.tiempo).toBe(12.5);
    vi.advanceTimersByTime(GUARDAR_POSICION_MS);
    f.cambiar({ tiempo: 14.5 });
    expect(sesionLeer()?.tiempo).toBe(14.5);
    f.cambiar({ indice: 0, tiempo: 0 });
    expect(sesionLeer()).toMatchObject({ indice: 0, tiempo: 0 });
    dejar();
    f.cambiar({ indice: 1 });
    expect(sesionLeer()?.indice).toBe(0);
  });

  it.each([
    ['nada guardado', null, null],
    ['JSON roto', '{cola', undefined],
    ['cola con ids repetidos', JSON.stringify([pistaDePrueba(1), pistaDePrueba(1)]), undefined],
    ['cola que no es lista', '{"id": "x"}', undefined],
  ])('%s no se retoma', (_, cola, posicion) => {
    if (cola !== null) sessionStorage.setItem('ruk-reproductor-cola', cola);
    sessionStorage.setItem('ruk-reproductor-posicion', posicion ?? JSON.stringify({ ...sesion, cola: undefined }));
    expect(sesionLeer()).toBeNull();
  });

  it.each([
    ['un índice con decimales', { indice: 0.5 }],
    ['un tiempo que no es número', { tiempo: '3' }],
    ['una solicitud que no es texto', { solicitud: 7 }],
    ['retomadas negativas', { retomadas: -1 }],
  ])('una posición con %s no se retoma', (_, malo) => {
    sessionStorage.setItem('ruk-reproductor-cola', JSON.stringify(sesion.cola));
    sessionStorage.setItem('ruk-reproductor-posicion', JSON.stringify({ ...sesion, cola: undefined, ...malo }));
    expect(sesionLeer()).toBeNull();
  });

  it('mientras se cobra un arranque la sesión guardada ya lleva su solicitud', async () => {
    const solicitudes: string[] = [];
    const motor = new MotorReproductor({
      urlDe: (p) => `http://x${p.ruta}`,
      // the charge never answers: the page is lost while it waits
      antesDeReproducir: (_, solicitud) => {
        solicitudes.push(solicitud);
        return new Promise<never>(() => {});
      },
    });
    const medio = Object.assign(new EventTarget(), {
      pause: vi.fn(),
      load: vi.fn(),
      removeAttribute: vi.fn(),
      play: vi.fn(() => Promise.resolve()),
    });
    motor.conectar(medio as unknown as HTMLMediaElement);
    const dejar = sesionSeguir(motor);
    motor.tocar(pistaDePrueba(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(solicitudes).toHaveLength(1);
    expect(sesionLeer()).toMatchObject({ indice: 0, sonando: true, cobrada: false, solicitud: solicitudes[0] });
    dejar();
  });

  it('un almacenamiento lleno no detiene al reproductor', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('lleno', 'QuotaExceededError');
    });
    const motor = new MotorReproductor({ urlDe: () => '' });
    expect(() => sesionSeguir(motor)()).not.toThrow();
    vi.restoreAllMocks();
  });
});
