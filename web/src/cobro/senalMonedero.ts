import { useEffect, useRef } from 'react';
import type { MonedaGuardada } from '../tipos/cobro';
import { listen } from '../shell';
import { monedaGuardadaAtendida, monedasGuardadas, ondalMonedaTeclado } from '../puente/cobro';
import { enAplicacion } from '../comun/plataforma';
import { esDesenlaceDesconocido, esSinConexion, falloAnotar, motivoParaInvitado, textoDeError } from '../comun/errores';
import { EVENTO_AVISO_MONEDA, eventoEmitir } from '../comun/eventos';
import { numeroEsMx } from '../comun/formato';
import { creditosFijar, cuentaEstado, turnoSaldo } from '../cuenta/almacenCuenta';
import { saldoReleer } from '../cuenta/relecturas';
import { textoMonto } from './InsigniaPrecio';

// The page's side of the coin acceptors. The window owns every coin from its key on: it applies
// the acceptor's interval, gives the coin its request id and keeps it on disk
// (src/app/monedas_guardadas.h tells the whole path). The page counts what the window keeps:
// whenever a screen that counts coins shows, and each time the window says it kept one
// ("monedero:guardada"), it takes the coins it was not handed yet and sends each with its own id.

// Where a coin cannot count: no account is connected.
export const AVISO_MONEDA_SIN_CUENTA = 'Conecta una cuenta Ondal para registrar monedas.';

// The window says it kept a coin.
const EVENTO_GUARDADA = 'monedero:guardada';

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

export interface EntornoMonedero {
  token: () => string;
  aviso: (texto: string) => void;
  // The unit the prices are shown in ("mxn" for pesos): the notice speaks it too.
  unidad?: () => string | undefined;
}

// The coin handling: `contar` sends one kept coin with its id once the coin before it settled,
// so balances and notices come in arrival order, and settles with it (a coin is never sent
// twice by one page); `tomar` counts every coin the window has not handed this page yet.
export interface SenalMonedero {
  contar: (moneda: MonedaGuardada) => Promise<void>;
  tomar: () => Promise<void>;
}

export function crearSenalMonedero(entorno: EntornoMonedero): SenalMonedero {
  let cadena: Promise<void> = Promise.resolve();
  const enviar = ({ canal, solicitud }: MonedaGuardada): Promise<void> => {
    // Without an account the coin cannot count, now or later: the guest is told, and it goes.
    if (!entorno.token().trim()) {
      entorno.aviso(AVISO_MONEDA_SIN_CUENTA);
      return Promise.resolve();
    }
    cadena = cadena.then(() => {
      const turno = turnoSaldo('operacion');
      return ondalMonedaTeclado(canal, solicitud).then(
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
  // The window lets the coin go once it settled; a page lost before that leaves it there, and
  // the next page sends it again with the same id, which the server counts once.
  const contar = (moneda: MonedaGuardada) =>
    enviar(moneda).then(() => monedaGuardadaAtendida(moneda.solicitud).then(
      () => {},
      (e: unknown) => falloAnotar(textoDeError(e)),
    ));
  const tomar = async () => {
    let lista: MonedaGuardada[];
    try {
      lista = await monedasGuardadas();
    } catch (e) {
      falloAnotar(textoDeError(e));
      return;
    }
    // Every coin joins the chain at once, in order.
    await Promise.all(lista.map(contar));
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
    aviso: (t) => eventoEmitir(EVENTO_AVISO_MONEDA, t),
    unidad: () => refEntorno.current.unidad?.(),
  });

  useEffect(() => {
    const senal = ref.current;
    if (!cuenta || !senal || !enAplicacion()) return;
    void senal.tomar();
    let vivo = true;
    let baja: (() => void) | null = null;
    listen(EVENTO_GUARDADA, () => void senal.tomar())
      .then((b) => (vivo ? (baja = b) : b()))
      .catch(() => {});
    return () => {
      vivo = false;
      baja?.();
    };
  }, [cuenta]);
}
