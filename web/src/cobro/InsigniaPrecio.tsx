import { useEffect, useState } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import { cantidadEsMx } from '../comun/formato';
import './cobro.css';

export interface PropsInsigniaPrecio {
  ajustes: Ajustes;
  tarifas: Tarifas | null;
  // Null while the server has not said it.
  creditos: number | null;
  costo: number;
  local: boolean;
  pistas: number;
  activa: boolean;
}

const PERIODO_PREDETERMINADO = 5;
const PERIODO_MAXIMO = 300;
const pesos = new Intl.NumberFormat('es-MX', { style: 'currency', currency: 'MXN' });

// `cantidad` credits in pesos at the server's coin value; none when the tariffs cannot say.
function enPesos(cantidad: number, tarifas: Tarifas | null): string | null {
  const t = tarifas;
  if (!t || t.moneda !== 'MXN' || !(t.valorMoneda > 0) || !(t.denominacionMoneda > 0)) return null;
  return `${pesos.format((cantidad * t.denominacionMoneda) / t.valorMoneda)} MXN`;
}

const enCreditos = (cantidad: number) => cantidadEsMx(cantidad, 'crédito', 'créditos');

// What `cantidad` credits cost as the guest reads it: pesos at the server's coin value
// ("— MXN" when the tariffs cannot say), or credits.
export function textoPrecio(cantidad: number, unidad: string, tarifas: Tarifas | null): string {
  if (unidad === 'mxn') return enPesos(cantidad, tarifas) ?? '— MXN';
  return enCreditos(cantidad);
}

// Any other amount the guest reads beside the price (the balance, a coin, the cost of a play)
// in the price's unit, so the screen never mixes pesos and credits; in credits when the
// tariffs cannot say what they are in pesos.
export function textoMonto(cantidad: number, unidad: string | undefined, tarifas: Tarifas | null): string {
  return (unidad === 'mxn' ? enPesos(cantidad, tarifas) : null) ?? enCreditos(cantidad);
}

// The balance in the price's unit; a dash while the server has not said it, never 0.
export function textoSaldo(creditos: number | null, unidad: string | undefined, tarifas: Tarifas | null): string {
  if (creditos !== null) return textoMonto(creditos, unidad, tarifas);
  return unidad === 'mxn' && enPesos(0, tarifas) !== null ? '— MXN' : '— créditos';
}

// Seconds between prices and balance: 5 when unset, within 0..300.
export function periodoInsignia(valor: unknown): number {
  const n = typeof valor === 'number' && Number.isFinite(valor) ? valor : PERIODO_PREDETERMINADO;
  return Math.min(PERIODO_MAXIMO, Math.max(0, n));
}

// The footer's badge: with the server's music it alternates the price of a play with the
// balance (prices first; only the balance with a period of 0); with local music, the size of
// the library.
export function InsigniaPrecio({ ajustes, tarifas, creditos, costo, local, pistas, activa }: PropsInsigniaPrecio) {
  const periodo = periodoInsignia(ajustes.precioDuracionSegundos);
  const [conSaldo, setConSaldo] = useState(false);

  useEffect(() => {
    setConSaldo(false);
    if (local || !activa || periodo <= 0) return;
    const t = setInterval(() => setConSaldo((s) => !s), periodo * 1000);
    return () => clearInterval(t);
  }, [periodo, local, activa]);

  if (local) {
    return (
      <div className="kv-estado">
        <span className="kv-local">LOCAL · {cantidadEsMx(pistas, 'pista', 'pistas')}</span>
      </div>
    );
  }
  if (periodo <= 0 || conSaldo) {
    return (
      <div className="kv-estado">
        <span className="kv-marca">{textoSaldo(creditos, ajustes.precioUnidad, tarifas)}</span>
      </div>
    );
  }
  const precio = textoPrecio(ajustes.cobrarCredito ? costo : 0, ajustes.precioUnidad || 'creditos', tarifas);
  return (
    <div className="kv-estado">
      <div className="kv-precios" role="group" aria-label={`Precio canción ${precio}. Precio video ${precio}.`}>
        <span>
          <small>Precio canción</small>
          <b>{precio}</b>
        </span>
        <span>
          <small>Precio video</small>
          <b>{precio}</b>
        </span>
      </div>
    </div>
  );
}
