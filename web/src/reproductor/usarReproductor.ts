import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { posicionOida, usarGrafoAudio } from './grafoAudio';
import {
  falloDelEstado,
  MotorReproductor,
  type EstadoReproductor,
  type OperacionesReproductor,
  type OpcionesReproductor,
  type Retomada,
} from './motor';
import { reproductorPublicar } from './reproductorPagina';
import { sesionSeguir, sesionTomar } from './sesionGuardada';

export type { EstadoReproductor, OpcionesReproductor, OperacionesReproductor, Repetir, Retomada } from './motor';
export { ERROR_PISTA, falloDelEstado } from './motor';

export interface Reproductor extends OperacionesReproductor {
  estado: EstadoReproductor;
  // The state's error as the failure it was, code and all, for the screens to say in the
  // guest's words (comun/errores.ts); '' when there is none.
  fallo: unknown;
  // What this page's player did with the track of a page that was lost (null on a page that
  // took up no session).
  retomada: Retomada | null;
}

// The first player of a page that comes back (the page's start read the session for it)
// takes up the saved session.
function motorCrear(opciones: OpcionesReproductor): MotorReproductor {
  const motor = new MotorReproductor(opciones);
  const sesion = sesionTomar();
  if (sesion) motor.retomar(sesion);
  return motor;
}

// The player of the jukebox. The host owns the hidden media element (`MotorAudio`) and hands
// it here once it exists; volume, mute, shuffle, repeat and fade follow the options whenever
// they change, and the host saves the player's own changes back to the settings.
export function usarReproductor(medio: HTMLMediaElement | null, opciones: OpcionesReproductor): Reproductor {
  const ref = useRef<MotorReproductor | null>(null);
  ref.current ??= motorCrear(opciones);
  const motor = ref.current;
  // Callbacks are read when they are called, so the latest ones always count.
  motor.opciones = opciones;

  useEffect(() => motor.conectar(medio), [motor, medio]);
  useEffect(() => sesionSeguir(motor), [motor]);
  // For automation and benchmarks from outside the bundle, like window.__rkCatalogo; `oido` is
  // the position heard right now (the state's clock, between two of its updates).
  useEffect(() => {
    (window as unknown as { __rkReproductor?: unknown }).__rkReproductor = {
      estado: motor.instantanea,
      contadores: motor.contadores,
      encolar: motor.encolar,
      irA: motor.irA,
      oido: () => (medio ? posicionOida(medio) : 0),
    };
  }, [motor, medio]);
  // What the rest of the page asks of the player: the element's own state (at the end of a
  // track it pauses itself), the queue's length, and silence.
  useEffect(
    () =>
      reproductorPublicar({
        sonando: () => medio !== null && !medio.paused && !medio.ended,
        enCola: () => motor.instantanea().cola.length,
        detener: () => {
          if (!medio) return;
          medio.pause();
          medio.removeAttribute('src');
          medio.load();
        },
      }),
    [motor, medio],
  );
  usarGrafoAudio(medio);

  const { volumen, silenciado, aleatorio, repetir, fundidoSeg } = opciones;
  useEffect(() => {
    if (volumen !== undefined) motor.setVolumen(volumen);
  }, [motor, volumen]);
  useEffect(() => {
    if (silenciado !== undefined) motor.setSilenciado(silenciado);
  }, [motor, silenciado]);
  useEffect(() => {
    if (aleatorio !== undefined) motor.setAleatorio(aleatorio);
  }, [motor, aleatorio]);
  useEffect(() => {
    if (repetir !== undefined) motor.setRepetir(repetir);
  }, [motor, repetir]);
  useEffect(() => motor.fijarFundido(fundidoSeg), [motor, fundidoSeg]);

  const estado = useSyncExternalStore(motor.suscribir, motor.instantanea);
  return useMemo(
    () => ({
      estado,
      fallo: estado.error ? falloDelEstado(estado) : '',
      retomada: motor.retomadaHecha(),
      tocar: motor.tocar,
      encolar: motor.encolar,
      encolarVip: motor.encolarVip,
      quitarDeCola: motor.quitarDeCola,
      limpiarCola: motor.limpiarCola,
      detenerYVaciar: motor.detenerYVaciar,
      alternar: motor.alternar,
      siguiente: motor.siguiente,
      anterior: motor.anterior,
      irA: motor.irA,
      buscar: motor.buscar,
      setVolumen: motor.setVolumen,
      setSilenciado: motor.setSilenciado,
      setAleatorio: motor.setAleatorio,
      setRepetir: motor.setRepetir,
    }),
    [estado, motor],
  );
}
