import { useEffect, useRef } from 'react';
import type { CuentaMoneda, MonedaGuardada } from '../tipos/cobro';
import { listen } from '../shell';
import { TEXTO_MONEDA_SIN_RESPUESTA, monedaGuardadaAtendida, monedasGuardadas, monedasSinGuardar, ondalMonedaTeclado } from '../puente/cobro';
import { CODIGOS, esFallo } from '../puente/codigos';
import { enAplicacion } from '../comun/plataforma';
import { esDesenlaceDesconocido, falloAnotar, motivoParaInvitado, textoDeError } from '../comun/errores';
import { EVENTO_AVISO_MONEDA, eventoEmitir } from '../comun/eventos';
import { numeroEsMx } from '../comun/formato';
import { creditosFijar, cuentaEstado, operacionAsentada, turnoSaldo } from '../cuenta/almacenCuenta';
import { saldoReleer } from '../cuenta/relecturas';
import { textoMonto } from './InsigniaPrecio';

// The page's side of the coin acceptors. The window owns every coin from its key on: it applies
// the acceptor's interval, gives the coin its request id and the account it counts for, and
// keeps it on disk (src/app/monedas_guardadas.h tells the whole path). The page counts what the
// window keeps: whenever a screen that counts coins shows, whenever the account linked changes,
// and each time the window says it kept one or has one due again ("monedero:guardada"), it
// takes the coins it was not handed yet and sends each with its own id. The window decides
// what an answer means for the coin, and says it by its code (MONEDA), never by its words: it
// refuses to send a coin of another account (deOtraCuenta), and keeps one the server gave no
// verdict on, one whose request never reached the server or could not be made, or one it gives
// back unsent while its account waits, to hand it again later, in turn, behind the others
// (guardada); the page lets the window drop a coin only once the server counted it or refused
// it (rechazada). Any other failure is no verdict on the coin either: it stays kept.

// Where a coin cannot count: no account is connected.
export const AVISO_MONEDA_SIN_CUENTA = 'Conecta una cuenta Ondal para registrar monedas.';

// The window says it kept a coin.
const EVENTO_GUARDADA = 'monedero:guardada';

// A coin that counted, in the unit of the prices: "+4 créditos · Saldo 104", or pesos. Without
// the balance when the page took it as older than one it already shows, or did not take it at
// all (`creditos` null): a notice never shows a balance the badge refused.
export function avisoMonedaRegistrada(canal: number, agregado: number, creditos: number | null, unidad?: string): string {
  const tarifas = unidad === 'mxn' ? cuentaEstado().tarifasServidor : null;
  const suma = `Monedero ${canal}: +${textoMonto(agregado, unidad, tarifas)}`;
  if (creditos === null) return suma;
  return `${suma} · Saldo ${unidad === 'mxn' ? textoMonto(creditos, unidad, tarifas) : numeroEsMx(creditos)}`;
}

const MONEDA = CODIGOS.ondal_moneda_teclado;

// A coin the server refused, as the guest at the machine reads it: the server's reason and whom
// to tell, never the transport's detail (an address, a port). Only a refusal is said so: a coin
// the server did not answer about is kept, and the guest reads that instead.
export function avisoMonedaFallida(error: unknown): string {
  return `No se registró la moneda: ${motivoParaInvitado(error)}. Avisa al encargado.`;
}

// A send the server gave no verdict on, of a coin the window did not say it keeps: whether it
// counted is not known.
export const AVISO_MONEDA_SIN_CONFIRMAR = 'No se pudo confirmar la moneda: el servidor no respondió. Avisa al encargado si el saldo no sube.';

// How long after a coin is taken its guest hears of it while the server has not confirmed it:
// that it is kept and counts once the server confirms it (TEXTO_MONEDA_SIN_RESPUESTA).
export const AVISO_MONEDA_GUARDADA_MS = 2000;

export interface EntornoMonedero {
  token: () => string;
  // The account of the settings (its server address and user): a kept coin counts for its own.
  cuenta: () => CuentaMoneda;
  aviso: (texto: string) => void;
  // The unit the prices are shown in ("mxn" for pesos): the notice speaks it too.
  unidad?: () => string | undefined;
}

// What the operator reads when the kept coins cannot be written (`motivo`: the system's reason,
// when there is one): they count while RukCantarel runs, and a restart before would lose them.
export function textoMonedasSinGuardar(motivo?: string): string {
  const porque = motivo ? ` (${motivo})` : '';
  return `No se puede guardar la lista de monedas por contar${porque}: si RukCantarel se cierra antes de contarlas, se perderán.`;
}

// The coin handling: `contar` sends one kept coin with its id once the request before it
// settled (one coin request at a time, notices in arrival order; a coin the server did not
// answer before, which the window hands again, goes after the coins sent for the first time, so
// it never holds a new coin back for more than its one request), and lets the window drop it
// once the server answered it (a coin is never sent twice by one page at once); `tomar` counts
// every coin the window has not handed this page yet. Whatever the server does, the guest hears
// of each coin within AVISO_MONEDA_GUARDADA_MS of its take: its credits, or that it is kept
// (once), and its credits when it counts.
export interface SenalMonedero {
  contar: (moneda: MonedaGuardada) => Promise<void>;
  tomar: () => Promise<void>;
}

export function crearSenalMonedero(entorno: EntornoMonedero): SenalMonedero {
  // What waits for its turn: a coin's request, or a notice to show after the coins before it.
  const turnos: { tarea: () => Promise<void>; reintento: boolean }[] = [];
  let ocupada = false;
  const siguiente = () => {
    if (ocupada || turnos.length === 0) return;
    const primera = turnos.findIndex((t) => !t.reintento);
    const [t] = turnos.splice(primera < 0 ? 0 : primera, 1);
    ocupada = true;
    void t.tarea().finally(() => {
      ocupada = false;
      siguiente();
    });
  };
  const enTurno = <T>(tarea: () => Promise<T>, reintento = false): Promise<T> =>
    new Promise<T>((resolver, rechazar) => {
      turnos.push({ tarea: () => tarea().then(resolver, rechazar), reintento });
      siguiente();
    });
  // The coins waiting or in flight, so a coin handed again (after an account came and went) is
  // not sent twice.
  const enCadena = new Set<string>();
  // The coins whose guest was told they are kept and count when the server answers: told once.
  const avisadas = new Set<string>();
  // The coins sent before without a verdict: for an id it counted, the server answers its first
  // reply again, balance included, however many coins counted since. Handed again, they go
  // after the others, and their balance is read from the server instead (see `enviar`).
  const sinVeredicto = new Set<string>();
  // Each coin's clock until the guest heard of it.
  const relojes = new Map<string, ReturnType<typeof setTimeout>>();
  const callar = (solicitud: string) => {
    clearTimeout(relojes.get(solicitud));
    relojes.delete(solicitud);
  };
  const avisarGuardada = (solicitud: string) => {
    callar(solicitud);
    if (avisadas.has(solicitud)) return;
    avisadas.add(solicitud);
    entorno.aviso(TEXTO_MONEDA_SIN_RESPUESTA);
  };
  const olvidar = (solicitud: string) => {
    callar(solicitud);
    avisadas.delete(solicitud);
    sinVeredicto.delete(solicitud);
  };
  // Whether the coin settled here: false when the window keeps it (for its own account, or
  // until the server answers).
  const enviar = (moneda: MonedaGuardada): Promise<boolean> => {
    const { canal, solicitud } = moneda;
    // Kept with no account linked, or none linked now: it cannot count, the guest is told, and
    // it goes. A coin of an account waits for that account instead.
    if (moneda.sinCuenta === true || (!entorno.token().trim() && !moneda.cuenta)) {
      olvidar(solicitud);
      entorno.aviso(AVISO_MONEDA_SIN_CUENTA);
      return Promise.resolve(true);
    }
    const reenvio = sinVeredicto.has(solicitud);
    return enTurno(() => {
      // Checked when it goes: no account may be linked by now. Whether the one linked is the
      // coin's own the window decides, however its address is written; the window's screens
      // tell of a coin it keeps for another account.
      if (!entorno.token().trim()) {
        callar(solicitud);
        return Promise.resolve(false);
      }
      const turno = reenvio ? null : turnoSaldo('operacion');
      return ondalMonedaTeclado(canal, solicitud).then(
        (r) => {
          olvidar(solicitud);
          let saldo: number | null = null;
          if (turno) {
            if (creditosFijar(r.creditos, turno)) saldo = r.creditos;
          } else {
            operacionAsentada();
            void saldoReleer(entorno.token());
          }
          entorno.aviso(avisoMonedaRegistrada(canal, r.agregado, saldo, entorno.unidad?.()));
          return true;
        },
        (err: unknown) => {
          if (esFallo(err, MONEDA.deOtraCuenta)) {
            callar(solicitud);
            return false;
          }
          if (esFallo(err, MONEDA.rechazada)) {
            // The server's verdict: the coin goes.
            olvidar(solicitud);
            falloAnotar(textoDeError(err));
            entorno.aviso(avisoMonedaFallida(err));
            return true;
          }
          // Kept by the window and sent again later with the same id: sent now without a
          // verdict (the server may have counted it, so the badge catches up with the server),
          // or not sent (it never reached the server, or was given back while its account
          // waits). A failure that says nothing of the coin leaves it where it is too; one
          // without a verdict is said as unknown.
          const guardada = esFallo(err, MONEDA.guardada);
          if (!guardada) falloAnotar(textoDeError(err));
          if (guardada || !esDesenlaceDesconocido(err)) {
            avisarGuardada(solicitud);
          } else {
            callar(solicitud);
            entorno.aviso(AVISO_MONEDA_SIN_CONFIRMAR);
          }
          if (esDesenlaceDesconocido(err)) {
            sinVeredicto.add(solicitud);
            void saldoReleer(entorno.token());
          }
          return false;
        },
      );
    }, reenvio);
  };
  // The window lets the coin go once it settled; a page lost before that leaves it there, and
  // the next page sends it again with the same id, which the server counts once.
  const contar = (moneda: MonedaGuardada): Promise<void> => {
    const { solicitud } = moneda;
    if (enCadena.has(solicitud)) return Promise.resolve();
    enCadena.add(solicitud);
    if (!avisadas.has(solicitud)) {
      callar(solicitud);
      relojes.set(solicitud, setTimeout(() => avisarGuardada(solicitud), AVISO_MONEDA_GUARDADA_MS));
    }
    return enviar(moneda).then((asentada) => {
      if (!asentada) {
        enCadena.delete(solicitud);
        return;
      }
      return monedaGuardadaAtendida(solicitud).then(
        () => {
          enCadena.delete(solicitud);
        },
        (e: unknown) => falloAnotar(textoDeError(e)),
      );
    });
  };
  const tomar = async () => {
    let lista: MonedaGuardada[];
    try {
      lista = await monedasGuardadas();
    } catch (e) {
      falloAnotar(textoDeError(e));
      return;
    }
    // Every coin takes its turn at once, in order.
    const contadas = Promise.all(lista.map(contar));
    // A list that could not be written: told once per failure, after this take's coins, so no
    // coin's notice takes its place at once (the settings screen and the panel say it for as
    // long as it lasts).
    const motivo = await monedasSinGuardar().catch(() => null);
    if (typeof motivo === 'string') {
      void enTurno(() => {
        entorno.aviso(`${textoMonedasSinGuardar(motivo)} Avisa al encargado.`);
        return Promise.resolve();
      });
    }
    await contadas;
  };
  return { contar, tomar };
}

// The page's coin handling for as long as the page lives: it counts while `cuenta` (a screen
// that counts coins shows: the jukebox, the settings screen, the panel, the login screen; not
// the loading and blocked screens, where the coins wait with the window). Its notices go out as
// EVENTO_AVISO_MONEDA, for whichever screen shows.
export function usarSenalMonedero(cuenta: boolean, entorno: Omit<EntornoMonedero, 'aviso'>): void {
  const refEntorno = useRef(entorno);
  refEntorno.current = entorno;
  const ref = useRef<SenalMonedero | null>(null);
  ref.current ??= crearSenalMonedero({
    token: () => refEntorno.current.token(),
    cuenta: () => refEntorno.current.cuenta(),
    aviso: (t) => eventoEmitir(EVENTO_AVISO_MONEDA, t),
    unidad: () => refEntorno.current.unidad?.(),
  });
  // An account linked, or linked again, takes the coins kept under it.
  const { servidor, usuario } = entorno.cuenta();
  const vinculo = entorno.token().trim() ? `${servidor}\n${usuario}` : '';

  useEffect(() => {
    const senal = ref.current;
    if (!cuenta || !senal || !enAplicacion()) return;
    void senal.tomar();
    let vivo = true;
    let baja: (() => void) | null = null;
    // Once it listens it takes again: a coin kept before (one the first take made the window
    // write again, under this account) was told to nobody.
    listen(EVENTO_GUARDADA, () => void senal.tomar())
      .then((b) => {
        if (!vivo) return b();
        baja = b;
        void senal.tomar();
      })
      .catch(() => {});
    return () => {
      vivo = false;
      baja?.();
    };
  }, [cuenta, vinculo]);
}
