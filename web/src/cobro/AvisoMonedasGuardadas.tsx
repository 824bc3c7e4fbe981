import { useState } from 'react';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import { monedasGuardadasAviso } from '../puente/cobro';
import './monedasGuardadas.css';

const SONDEO_MONEDAS_MS = 1000;

// A line of the screens that cannot count a coin (the loading, start-failure and blocked
// screens): their coins wait with the window, and the guest who dropped one reads what will
// become of it. The window keeps them and knows the account, so the line is asked of it, the
// same one its own screen shows while the page is lost.
export function AvisoMonedasGuardadas() {
  const [texto, setTexto] = useState('');
  usarSondeo(enAplicacion() ? 'monedas' : null, { alInicio: true, cada: SONDEO_MONEDAS_MS }, (vigente) => {
    monedasGuardadasAviso().then(
      (t) => {
        if (vigente()) setTexto(t);
      },
      () => {},
    );
  });
  if (!texto) return null;
  return (
    <p className="monedas-guardadas" role="status">
      <i className="bi bi-coin" aria-hidden="true" /> {texto}
    </p>
  );
}
