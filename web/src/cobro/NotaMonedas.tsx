import { useState } from 'react';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import { monedasEstado } from '../puente/cobro';
import type { EstadoMonedas, MonedasOtraCuenta } from '../tipos/cobro';
import { textoMonedasSinGuardar } from './senalMonedero';

const SONDEO_MONEDAS_MS = 2000;

// What the operator reads of kept coins that wait for another account than the one linked: they
// count for the account they were kept under, once it is linked again, and never for this one.
export function textoMonedasOtraCuenta({ servidor, usuario, cuantas }: MonedasOtraCuenta): string {
  const donde = servidor ? `de ${servidor}` : 'del servidor predeterminado';
  const cuenta = usuario ? `la cuenta ${usuario} ${donde}` : `la cuenta ${donde}`;
  return cuantas === 1
    ? `1 moneda guardada con ${cuenta} espera: se contará cuando esa cuenta vuelva a conectarse.`
    : `${cuantas} monedas guardadas con ${cuenta} esperan: se contarán cuando esa cuenta vuelva a conectarse.`;
}

// Every kept coin of the account linked not counted yet (on its way, or kept by an earlier run):
// the window sends them by itself, in turn, again while the server gives no verdict on one, and
// the server counts each once.
export function textoMonedasPorContar(cuantas: number): string {
  return cuantas === 1
    ? '1 moneda por contar: la rockola la manda sola al servidor y se contará una vez cuando el servidor la confirme.'
    : `${cuantas} monedas por contar: la rockola las manda solas al servidor, una tras otra, y cada una se contará una vez cuando el servidor la confirme.`;
}

// Coins the server left without a verdict several times (a fault of the server with those coins,
// or a server that does not answer): they are sent again, behind the others, which do not wait
// for them.
export function textoMonedasSinConfirmar(cuantas: number): string {
  return cuantas === 1
    ? '1 moneda sigue sin confirmarse tras varios envíos: la rockola la vuelve a mandar sola, detrás de las demás; si no cuenta, avisa a quien atiende el servidor.'
    : `${cuantas} monedas siguen sin confirmarse tras varios envíos: la rockola las vuelve a mandar solas, detrás de las demás; si no cuentan, avisa a quien atiende el servidor.`;
}

// Why the latest send of a kept coin got no verdict, as the client put it (a server that sends
// the jukebox to another address says which, to be fixed in the settings).
export function textoMotivoSinConfirmar(motivo: string): string {
  const texto = motivo.trim();
  return `Último envío sin confirmar. ${/[.!?]$/.test(texto) ? texto : `${texto}.`}`;
}

// The list of coins cannot be written: why, and how many a close now would lose (those the list
// on disk lacks; the others count after a restart all the same).
export function textoMonedasEnRiesgo(motivo: string, pendientes: number): string {
  if (pendientes === 0) return textoMonedasSinGuardar(motivo);
  const cuantas = pendientes === 1 ? 'Ahora hay 1 moneda sin guardar.' : `Ahora hay ${pendientes} monedas sin guardar.`;
  return `${textoMonedasSinGuardar(motivo)} ${cuantas}`;
}

function lineas(e: EstadoMonedas): { clave: string; texto: string }[] {
  const r = e.otrasCuentas.map((m) => ({ clave: `otra\u0000${m.servidor}\u0000${m.usuario}`, texto: textoMonedasOtraCuenta(m) }));
  if (e.porContar > 0) r.push({ clave: 'por-contar', texto: textoMonedasPorContar(e.porContar) });
  if (e.sinConfirmar > 0) r.push({ clave: 'sin-confirmar', texto: textoMonedasSinConfirmar(e.sinConfirmar) });
  if (typeof e.motivo === 'string' && e.motivo.trim()) r.push({ clave: 'motivo', texto: textoMotivoSinConfirmar(e.motivo) });
  if (e.sinGuardar !== null) r.push({ clave: 'sin-guardar', texto: textoMonedasEnRiesgo(e.sinGuardar, e.pendientes) });
  return r;
}

// The settings screen's and the panel's note on the kept coins that did not count yet (other
// accounts, the server's verdict awaited, and why the last send got none) and on a list that
// cannot be written, for as long as each lasts; nothing when all is well. Asked of the window,
// which keeps them, while the note shows.
export function NotaMonedas({ className }: { className: string }) {
  const [estado, setEstado] = useState<EstadoMonedas | null>(null);
  usarSondeo(enAplicacion() ? 'nota-monedas' : null, { alInicio: true, cada: SONDEO_MONEDAS_MS }, (vigente) => {
    monedasEstado().then(
      (e) => {
        if (vigente() && e && Array.isArray(e.otrasCuentas)) setEstado(e);
      },
      () => {},
    );
  });
  const lista = estado ? lineas(estado) : [];
  if (lista.length === 0) return null;
  return (
    <div className={className} role="note" data-nota-monedas="">
      <i className={estado?.sinGuardar !== null ? 'bi bi-exclamation-triangle-fill' : 'bi bi-coin'} aria-hidden="true" />
      <div>
        {lista.map((l) => (
          <p key={l.clave}>{l.texto}</p>
        ))}
      </div>
    </div>
  );
}
