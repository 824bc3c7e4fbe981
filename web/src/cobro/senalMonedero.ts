import { useRef } from 'react';
import { ondalMonedaTeclado } from '../puente/cobro';
import { nuevoUuid } from '../comun/uuid';
import { esDesenlaceDesconocido, esSinConexion, falloAnotar, motivoParaInvitado, textoDeError } from '../comun/errores';
import { numeroEsMx } from '../comun/formato';
import { creditosFijar, cuentaEstado, turnoSaldo } from '../cuenta/almacenCuenta';
import { saldoReleer } from '../cuenta/relecturas';
import { textoMonto } from './InsigniaPrecio';

export type AccionMonedero = 'monedero1' | 'monedero2';

// Where a coin cannot count: no account is connected.
export const AVISO_MONEDA_SIN_CUENTA = 'Conecta una cuenta Ondal para registrar monedas.';

export interface EntornoMonedero {
  // Monotonic milliseconds.
  ahora: () => number;
  token: () => string;
  // Minimum ms between two signals of one channel.
  intervalo: () => number;
  aviso: (texto: string) => void;
  // The unit the prices are shown in ("mxn" for pesos): the notice speaks it too.
  unidad?: () => string | undefined;
}

// A coin that counted, in the unit of the prices: "+4 créditos · Saldo 104", or pesos. Without
// the balance when the page took it as older than one it already shows (`creditos` null): a
// notice never shows a balance the badge refused.
export function avisoMonedaRegistrada(canal: number, agregado: number, creditos: number | null, unidad?: string): string {
  const tarifas = unidad === 'mxn' ? cuentaEstado().tarifasServidor : null;
  const suma = `Monedero ${canal}: +${textoMonto(agregado, unidad, tarifas)}`;
  if (creditos === null) return suma;
  return `${suma} · Saldo ${unidad === 'mxn' ? textoMonto(creditos, unidad, tarifas) : numeroEsMx(creditos)}`;
}

// A coin that did not count, or whose outcome is unknown, as the guest at the machine reads it:
// what happened and whom to tell, never the transport's detail (an address, a port). A coin
// the server may have counted is never said not to have counted.
export function avisoMonedaFallida(error: string): string {
  if (esDesenlaceDesconocido(error)) {
    return 'No se pudo confirmar la moneda: el servidor no respondió. Avisa al encargado si el saldo no sube.';
  }
  if (esSinConexion(error)) return 'Sin conexión con el servidor: la moneda no se registró. Avisa al encargado.';
  return `No se registró la moneda: ${motivoParaInvitado(error)}. Avisa al encargado.`;
}

// The coin handling of the jukebox: called with a coin action for a live signal; `retenida`
// takes a signal the window kept while the page was away, already filtered there and with the
// request id it got when it arrived, and settles once its request has.
export interface SenalMonedero {
  (accion: AccionMonedero): void;
  retenida: (canal: 1 | 2, solicitud: string) => Promise<void>;
}

// The coin acceptors' signals: a signal of a channel within `intervalo` of that channel's last
// accepted one is a bounce and is dropped; every accepted signal gets its own request id and
// waits for the previous coin request to settle, so balances and notices come in signal order.
// A signal is never sent twice.
export function crearSenalMonedero(entorno: EntornoMonedero): SenalMonedero {
  const ultimas = new Map<number, number>();
  let cadena: Promise<void> = Promise.resolve();
  // A kept signal brings its id; a live one gets a new one here.
  const enviar = (canal: number, solicitud?: string): Promise<void> => {
    if (!entorno.token()) {
      entorno.aviso(AVISO_MONEDA_SIN_CUENTA);
      return Promise.resolve();
    }
    const id = solicitud ?? nuevoUuid();
    cadena = cadena.then(() => {
      const turno = turnoSaldo('operacion');
      return ondalMonedaTeclado(canal, id).then(
        (r) => {
          const vigente = creditosFijar(r.creditos, turno);
          entorno.aviso(avisoMonedaRegistrada(canal, r.agregado, vigente ? r.creditos : null, entorno.unidad?.()));
        },
        (err: unknown) => {
          const texto = textoDeError(err);
          falloAnotar(texto);
          entorno.aviso(avisoMonedaFallida(texto));
          // The badge catches up with what the server counted; the next coin does not wait for it.
          if (esDesenlaceDesconocido(err)) void saldoReleer(entorno.token());
        },
      );
    });
    return cadena;
  };
  const senal = (accion: AccionMonedero) => {
    const canal = accion === 'monedero1' ? 1 : 2;
    const ahora = entorno.ahora();
    const ultima = ultimas.get(canal);
    if (ultima !== undefined && ahora - ultima < entorno.intervalo()) return;
    ultimas.set(canal, ahora);
    void enviar(canal);
  };
  return Object.assign(senal, { retenida: (canal: 1 | 2, solicitud: string) => enviar(canal, solicitud) });
}

// One coin handling for as long as the jukebox screen lives; the entorno is read at each signal.
export function usarSenalMonedero(entorno: EntornoMonedero): SenalMonedero {
  const refEntorno = useRef(entorno);
  refEntorno.current = entorno;
  const ref = useRef<SenalMonedero | null>(null);
  ref.current ??= crearSenalMonedero({
    ahora: () => refEntorno.current.ahora(),
    token: () => refEntorno.current.token(),
    intervalo: () => refEntorno.current.intervalo(),
    aviso: (t) => refEntorno.current.aviso(t),
    unidad: () => refEntorno.current.unidad?.(),
  });
  return ref.current;
}
