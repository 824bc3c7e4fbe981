import { useRef } from 'react';
import { ondalMonedaTeclado } from '../puente/comandos';
import { nuevoUuid } from '../comun/uuid';
import { textoDeError } from '../comun/errores';
import { creditosFijar, turnoSaldo } from '../cuenta/almacenCuenta';

export type AccionMonedero = 'monedero1' | 'monedero2';

export interface EntornoMonedero {
  // Monotonic milliseconds.
  ahora: () => number;
  token: () => string;
  // Minimum ms between two signals of one channel.
  intervalo: () => number;
  aviso: (texto: string) => void;
}

// The coin acceptors' signals: a signal of a channel within `intervalo` of that channel's last
// accepted one is a bounce and is dropped; every accepted signal gets its own request id and
// waits for the previous coin request to settle, so balances and notices come in signal order.
// A signal is never sent twice.
export function crearSenalMonedero(entorno: EntornoMonedero): (accion: AccionMonedero) => void {
  const ultimas = new Map<number, number>();
  let cadena: Promise<void> = Promise.resolve();
  return (accion) => {
    const canal = accion === 'monedero1' ? 1 : 2;
    const ahora = entorno.ahora();
    const ultima = ultimas.get(canal);
    if (ultima !== undefined && ahora - ultima < entorno.intervalo()) return;
    ultimas.set(canal, ahora);
    if (!entorno.token()) {
      entorno.aviso('Conecta una cuenta Ondal para registrar monedas.');
      return;
    }
    const solicitud = nuevoUuid();
    cadena = cadena.then(() => {
      const turno = turnoSaldo('operacion');
      return ondalMonedaTeclado(canal, solicitud).then(
        (r) => {
          creditosFijar(r.creditos, turno);
          entorno.aviso(`Monedero ${canal}: +${r.agregado} créditos · Saldo ${r.creditos}`);
        },
        (err: unknown) => entorno.aviso(`No se registró la moneda: ${textoDeError(err)}`),
      );
    });
  };
}

// One coin handling for as long as the jukebox screen lives; the entorno is read at each signal.
export function usarSenalMonedero(entorno: EntornoMonedero): (accion: AccionMonedero) => void {
  const refEntorno = useRef(entorno);
  refEntorno.current = entorno;
  const ref = useRef<((accion: AccionMonedero) => void) | null>(null);
  ref.current ??= crearSenalMonedero({
    ahora: () => refEntorno.current.ahora(),
    token: () => refEntorno.current.token(),
    intervalo: () => refEntorno.current.intervalo(),
    aviso: (t) => refEntorno.current.aviso(t),
  });
  return ref.current;
}
