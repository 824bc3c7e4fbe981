import { useState } from 'react';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import { monedasOtrasCuentas } from '../puente/cobro';
import type { MonedasOtraCuenta } from '../tipos/cobro';

const SONDEO_OTRAS_MS = 2000;

// What the operator reads of kept coins that wait for another account than the one linked: they
// count for the account they were kept under, once it is linked again, and never for this one.
export function textoMonedasOtraCuenta({ servidor, usuario, cuantas }: MonedasOtraCuenta): string {
  const donde = servidor ? `de ${servidor}` : 'del servidor predeterminado';
  const cuenta = usuario ? `la cuenta ${usuario} ${donde}` : `la cuenta ${donde}`;
  return cuantas === 1
    ? `1 moneda guardada con ${cuenta} espera: se contará cuando esa cuenta vuelva a conectarse.`
    : `${cuantas} monedas guardadas con ${cuenta} esperan: se contarán cuando esa cuenta vuelva a conectarse.`;
}

// The settings screen's and the panel's note of those coins; nothing when none wait. Asked of the
// window, which keeps them, while the note shows.
export function MonedasOtrasCuentas({ className }: { className: string }) {
  const [lista, setLista] = useState<MonedasOtraCuenta[]>([]);
  usarSondeo(enAplicacion() ? 'monedas-otras-cuentas' : null, { alInicio: true, cada: SONDEO_OTRAS_MS }, (vigente) => {
    monedasOtrasCuentas().then(
      (l) => {
        if (vigente() && Array.isArray(l)) setLista(l);
      },
      () => {},
    );
  });
  if (lista.length === 0) return null;
  return (
    <div className={className} role="note" data-monedas-otras-cuentas="">
      <i className="bi bi-coin" aria-hidden="true" />
      <div>
        {lista.map((m) => (
          <p key={`${m.servidor}\u0000${m.usuario}`}>{textoMonedasOtraCuenta(m)}</p>
        ))}
      </div>
    </div>
  );
}
