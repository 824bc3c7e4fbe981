import { useState } from 'react';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import { monedasSinContar } from '../puente/cobro';
import './monedasGuardadas.css';

const SONDEO_MONEDAS_MS = 1000;

export function textoMonedasGuardadas(n: number): string {
  return n === 1
    ? 'Moneda guardada: se contará en cuanto la rockola esté lista.'
    : `${n} monedas guardadas: se contarán en cuanto la rockola esté lista.`;
}

// A line of the screens that cannot count a coin (the loading, start-failure and blocked
// screens): their coins wait with the window, and the guest who dropped one reads that it is
// kept. The window catches some of them itself, so the count is asked of it, not heard from keys.
export function AvisoMonedasGuardadas() {
  const [cuantas, setCuantas] = useState(0);
  usarSondeo(enAplicacion() ? 'monedas' : null, { alInicio: true, cada: SONDEO_MONEDAS_MS }, (vigente) => {
    monedasSinContar().then(
      (n) => {
        if (vigente()) setCuantas(n);
      },
      () => {},
    );
  });
  if (cuantas <= 0) return null;
  return (
    <p className="monedas-guardadas" role="status">
      <i className="bi bi-coin" aria-hidden="true" /> {textoMonedasGuardadas(cuantas)}
    </p>
  );
}
