import { act, renderHook } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { InformeEquipo } from '../tipos/equipo';
import { EVENTO_COMANDO_EQUIPO, EVENTO_EQUIPO_ESTADO, eventoEscuchar } from '../comun/eventos';
import { sesionMultimedia } from '../reproductor/medios';
import { guardarUbicacion } from './ubicacion';
import { INTERVALO_LATIDO_MS, usarEquipo } from './usarEquipo';

const ajustes = (cambios: Partial<Ajustes> = {}): Ajustes => ({ ...ajustesPredeterminados(), token: 'tok', ...cambios });
const estado = (cambios: Partial<InformeEquipo> = {}): InformeEquipo => ({
  id: 'eq-1',
  registrado: true,
  baneado: false,
  motivo: '',
  ...cambios,
});

let comandos: string[];
let quitar: () => void;

beforeEach(() => {
  shellFalso.reiniciar();
  guardarUbicacion(null);
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  comandos = [];
  quitar = eventoEscuchar(EVENTO_COMANDO_EQUIPO, (c) => comandos.push(c));
});

afterEach(() => {
  quitar();
  vi.useRealTimers();
});

// Lets every pending answer of the fake bridge arrive.
const asentar = () => act(async () => {
  for (let i = 0; i < 5; i++) await shellFalso.esperar();
});
const pasar = (ms: number) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});

function montar(inicial: Ajustes | null) {
  return renderHook(({ a }: { a: Ajustes | null }) => usarEquipo(a), { initialProps: { a: inicial } });
}

describe('ciclos', () => {
  it('sin cuenta no late: pregunta equipo_estado al montar y cada 30 s', async () => {
    shellFalso.responder('equipo_estado', estado({ registrado: false, mediaQuery: 'disp=1' }));
    const { result } = montar(ajustes({ token: '' }));
    await asentar();
    expect(result.current.equipo).toMatchObject({ id: 'eq-1', registrado: false });
    expect(sesionMultimedia()).toBe('disp=1');
    await pasar(INTERVALO_LATIDO_MS - 1);
    expect(shellFalso.llamadasDe('equipo_estado')).toHaveLength(1);
    await pasar(1);
    await pasar(INTERVALO_LATIDO_MS);
    expect(shellFalso.llamadasDe('equipo_estado')).toHaveLength(3);
    expect(shellFalso.llamadasDe('equipo_latido')).toHaveLength(0);
  });

  it('con cuenta late con las métricas y sin ubicación; un fallo deja su texto y el estado guardado', async () => {
    shellFalso.responder('equipo_latido', estado({ mediaQuery: 'disp=9' }));
    const { result } = montar(ajustes({ fuente: 'local' }));
    await asentar();
    const [llamada] = shellFalso.llamadasDe('equipo_latido');
    expect(llamada.args.ubicacion).toBeNull();
    expect(llamada.args.metricas).toMatchObject({ fuente: 'local', cola: 0, sonando: false });
    expect(Object.keys(llamada.args.metricas as object).sort()).toEqual(
      ['cola', 'errores', 'fuente', 'interacciones', 'reproducciones', 'segundos', 'sesionSegundos', 'sonando'],
    );
    expect(sesionMultimedia()).toBe('disp=9');

    shellFalso.fallar('equipo_latido', 'Falta de pago');
    shellFalso.responder('equipo_estado', estado({ baneado: true, motivo: 'Falta de pago' }));
    await pasar(INTERVALO_LATIDO_MS);
    await asentar();
    expect(result.current.error).toBe('Falta de pago');
    expect(result.current.equipo).toMatchObject({ baneado: true });
    // A state without a media query clears it.
    expect(sesionMultimedia()).toBe('');

    shellFalso.responder('equipo_latido', estado());
    let respuesta: InformeEquipo | undefined;
    await act(async () => {
      respuesta = await result.current.actualizar();
    });
    expect(respuesta).toMatchObject({ baneado: false });
    expect(result.current.error).toBe('');
  });

  it('el evento online corre un ciclo sin esperar al reloj', async () => {
    shellFalso.responder('equipo_latido', estado());
    montar(ajustes());
    await asentar();
    expect(shellFalso.llamadasDe('equipo_latido')).toHaveLength(1);
    await act(async () => {
      window.dispatchEvent(new Event('online'));
    });
    await asentar();
    expect(shellFalso.llamadasDe('equipo_latido')).toHaveLength(2);
  });

  it('un cambio de cuenta a media respuesta: la tardía no se aplica y el siguiente ciclo llega 30 s después', async () => {
    const latidos = shellFalso.retener('equipo_latido');
    shellFalso.responder('equipo_estado', estado({ id: 'guardado' }));
    const { result, rerender } = montar(ajustes({ token: 'viejo' }));
    await asentar();
    expect(latidos).toHaveLength(1);
    await pasar(10_000);
    rerender({ a: ajustes({ token: 'nuevo' }) });
    await asentar();
    // The restart's own cycle found the old one running: it answered the stored state unapplied.
    await act(() => latidos[0].resolver(estado({ id: 'tarde', comando: 'next', comandoId: 'c1' })));
    await asentar();
    expect(result.current.equipo).toBeNull();
    expect(comandos).toEqual([]);

    await pasar(INTERVALO_LATIDO_MS - 1);
    expect(latidos).toHaveLength(1);
    await pasar(1);
    expect(latidos).toHaveLength(2);
    expect(latidos[1].args.metricas).toBeDefined();
    await act(() => latidos[1].resolver(estado({ id: 'nuevo' })));
    await asentar();
    expect(result.current.equipo).toMatchObject({ id: 'nuevo' });
  });

  it('con la ubicación encendida pide el punto antes de latir; sin proveedor late con null', async () => {
    shellFalso.fallar('equipo_ubicacion', 'sin proveedor');
    shellFalso.responder('equipo_latido', estado());
    montar(ajustes({ compartirUbicacion: true }));
    await asentar();
    expect(shellFalso.llamadasDe('equipo_ubicacion')).toHaveLength(1);
    expect(shellFalso.llamadasDe('equipo_latido')[0].args.ubicacion).toBeNull();

    // A fresh fix is sent as it is and not asked again for five minutes.
    const fijo = { latitud: 19.4, longitud: -99.1, precision: 20, fuente: 'gps' };
    guardarUbicacion(fijo);
    await pasar(INTERVALO_LATIDO_MS);
    await asentar();
    expect(shellFalso.llamadasDe('equipo_ubicacion')).toHaveLength(1);
    expect(shellFalso.llamadasDe('equipo_latido')[1].args.ubicacion).toEqual(fijo);
  });
});

describe('órdenes remotas', () => {
  it('cada comandoId se entrega una vez, venga en la respuesta o en el evento', async () => {
    const con = estado({ comando: 'volume:35', comandoId: 'c-7' });
    shellFalso.responder('equipo_latido', con);
    const publicados: InformeEquipo[] = [];
    const quitarEstado = eventoEscuchar(EVENTO_EQUIPO_ESTADO, (e) => publicados.push(e));
    montar(ajustes());
    await asentar();
    act(() => shellFalso.emitirEvento('equipo:estado', con));
    await pasar(INTERVALO_LATIDO_MS);
    await asentar();
    act(() => shellFalso.emitirEvento('equipo:estado', estado({ comando: 'next', comandoId: 'c-8' })));
    quitarEstado();
    expect(comandos).toEqual(['volume:35', 'next']);
    // Every applied state is republished, commands or not.
    expect(publicados).toHaveLength(4);
  });

  it('con "Escuchar panel" apagado la orden se da por vista y no vuelve al encenderlo', async () => {
    const con = estado({ comando: 'play_pause', comandoId: 'c-1' });
    shellFalso.responder('equipo_latido', con);
    const { rerender } = montar(ajustes({ escucharPanel: false }));
    await asentar();
    expect(comandos).toEqual([]);
    rerender({ a: ajustes({ escucharPanel: true }) });
    act(() => shellFalso.emitirEvento('equipo:estado', con));
    await pasar(INTERVALO_LATIDO_MS);
    await asentar();
    expect(comandos).toEqual([]);
  });

  it.each([
    ['sin id', { comando: 'next', comandoId: '' }],
    ['sin orden', { comando: '', comandoId: 'c-2' }],
  ])('%s no entrega nada', async (_, cambio) => {
    shellFalso.responder('equipo_latido', estado(cambio));
    montar(ajustes());
    await asentar();
    expect(comandos).toEqual([]);
  });
});
