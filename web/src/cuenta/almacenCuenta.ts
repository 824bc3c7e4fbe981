import type { Perfil, RespuestaEstado } from '../tipos/cuenta';
import type { Tarifas } from '../tipos/tarifas';
import { crearAlmacen } from '../comun/almacen';

// The page-wide store of the account's live state: what the account server last said about
// the balance, the tariffs, the favourites and the profile. Every screen reads it through
// `usarCuenta` and every answer that carries one of these writes it here, so no view hands
// them to another.
export interface EstadoCuenta {
  // The balance as the account server last answered it; null until it has (the server away at
  // start): an unknown balance is never shown as 0.
  creditos: number | null;
  // Paths of the account's favourite server tracks.
  favoritos: readonly string[];
  // The tariffs in use: set at once from each server catalogue, then from every tariffs read.
  tarifasEnUso: Tarifas | null;
  // The tariffs as the server last answered them; forgotten when the account changes.
  tarifasServidor: Tarifas | null;
  // The profile of the last status read, with the two things the jukebox shows from it.
  perfil: Perfil | null;
  mensaje: string | null;
  // The ordering address (https only) of the status read made when the jukebox starts.
  pedidosUrl: string | null;
  // How many credit operations (charges, coins, vouchers, resets) have answered, their balance
  // taken or not: a screen that lists them reads its list again when this grows.
  operacionesAsentadas: number;
}

const INICIAL: EstadoCuenta = {
  creditos: null,
  favoritos: [],
  tarifasEnUso: null,
  tarifasServidor: null,
  perfil: null,
  mensaje: null,
  pedidosUrl: null,
  operacionesAsentadas: 0,
};

const almacen = crearAlmacen(INICIAL);
const cambiar = almacen.cambiar;

export const cuentaEstado = almacen.estado;
export const cuentaSuscribir = almacen.suscribir;

// Balance answers are put in order by when their requests were sent. An answer to an
// operation that moves credits (a charge, a coin, a voucher, the reset) is the balance right
// after it: it counts unless a later-sent operation's answer is already shown. Then the two
// answers came out of the order they were sent, and neither order tells which one the server
// applied last: the balance is read again (`saldoLectorFijar`). A read (status,
// profile, catalogue) may have been taken on the server before an operation that has answered
// since: it counts only when it was sent after every operation already known, and after the
// last read shown.
export type FuenteSaldo = 'lectura' | 'operacion';
export interface TurnoSaldo {
  readonly n: number;
  readonly fuente: FuenteSaldo;
}

const ORDEN_INICIAL = { enviados: 0, ultimaOperacion: 0, operacionConocidaEn: 0, ultimaLectura: 0 };
let orden = { ...ORDEN_INICIAL };
let lectorSaldo: (() => void) | null = null;

// What reads the balance again when two operations' answers crossed; answers the function that
// takes it off.
export function saldoLectorFijar(leer: () => void): () => void {
  lectorSaldo = leer;
  return () => {
    if (lectorSaldo === leer) lectorSaldo = null;
  };
}

// Taken right before the request that will answer a balance is sent.
export function turnoSaldo(fuente: FuenteSaldo): TurnoSaldo {
  orden.enviados += 1;
  return { n: orden.enviados, fuente };
}

function saldoVigente(turno: TurnoSaldo | undefined): boolean {
  if (!turno) {
    // A fact of this page (no account, signed out): newer than anything on its way.
    turno = turnoSaldo('operacion');
  }
  if (turno.fuente === 'operacion') {
    if (turno.n <= orden.ultimaOperacion) {
      lectorSaldo?.();
      return false;
    }
    orden.ultimaOperacion = turno.n;
    orden.operacionConocidaEn = orden.enviados;
    return true;
  }
  if (turno.n <= orden.operacionConocidaEn || turno.n <= orden.ultimaLectura) return false;
  orden.ultimaLectura = turno.n;
  return true;
}

// Back to the initial state (page tests, each with a fresh store).
export function cuentaReiniciar(): void {
  orden = { ...ORDEN_INICIAL };
  almacen.reiniciar();
}

// The price of one play: the tariffs in use, 1 while there are none.
export function costoCredito(e: EstadoCuenta): number {
  return e.tarifasEnUso?.costoCredito ?? 1;
}

// Every credit command's answer and every profile reading replace the balance, unless the page
// already showed a newer one (see `turnoSaldo`); without a turn the balance is this page's own
// fact and always counts. True when it was taken.
export function creditosFijar(creditos: number, turno?: TurnoSaldo): boolean {
  const vigente = saldoVigente(turno);
  if (vigente) cambiar({ creditos });
  // Counted after the balance is settled, so a read it sets off is sent after this operation.
  if (turno?.fuente === 'operacion') operacionAsentada();
  return vigente;
}

// An operation answered without a balance to take (a coin sent again, whose answer may be the
// server's reply to its first send): the lists of operations are read again all the same.
export function operacionAsentada(): void {
  cambiar({ operacionesAsentadas: cuentaEstado().operacionesAsentadas + 1 });
}

export function favoritosFijar(favoritos: readonly string[]): void {
  cambiar({ favoritos });
}

// A tariffs read (the poll, the catalogue's follow-up, the tariffs card) sets both copies.
export function tarifasFijar(tarifas: Tarifas): void {
  cambiar({ tarifasEnUso: tarifas, tarifasServidor: tarifas });
}

export function tarifasEnUsoFijar(tarifas: Tarifas): void {
  cambiar({ tarifasEnUso: tarifas });
}

// Another account or server: what the last one's server said no longer holds. The balance and
// the tariffs in use stay until the new account's answers replace them.
export function cuentaOlvidar(): void {
  cambiar({ tarifasServidor: null, perfil: null, mensaje: null, pedidosUrl: null });
}

// What every status read brings: the profile, its balance (when nothing newer is known) and
// the operator's message.
export function perfilEstadoAplicar(perfil: Perfil, turno: TurnoSaldo): void {
  const saldo = typeof perfil.creditos === 'number' && saldoVigente(turno);
  cambiar({
    perfil,
    ...(saldo ? { creditos: perfil.creditos } : {}),
    mensaje: typeof perfil.mensaje === 'string' && perfil.mensaje ? perfil.mensaje : null,
  });
}

// The profile of a status answer, or null when the answer has none.
export function perfilDeEstado(r: RespuestaEstado | null | undefined): Perfil | null {
  const perfil = r && typeof r === 'object' ? (r as { perfil?: unknown }).perfil : null;
  return perfil && typeof perfil === 'object' ? (perfil as Perfil) : null;
}

// The ordering address of a profile: its `pedidos.url` when that is an https address.
export function pedidosDePerfil(perfil: Perfil): string | null {
  const url = (perfil.pedidos as { url?: unknown } | null | undefined)?.url;
  return typeof url === 'string' && /^https:\/\//i.test(url) ? url : null;
}

export function pedidosFijar(pedidosUrl: string | null): void {
  cambiar({ pedidosUrl });
}
