import { useEffect, useRef } from 'react';
import type { Tarifas } from '../tipos/tarifas';
import { ondalTarifas } from '../puente/comandos';

export const INTERVALO_TARIFAS_MS = 60_000;

// While an account is connected and the music comes from the server, the tariffs are read
// again every minute (not while the window is hidden).
export function usarSondeoTarifas(activo: boolean, alLeer: (t: Tarifas) => void): void {
  const refAlLeer = useRef(alLeer);
  refAlLeer.current = alLeer;

  useEffect(() => {
    if (!activo) return;
    const id = setInterval(() => {
      if (document.hidden) return;
      ondalTarifas()
        .then((t) => refAlLeer.current(t))
        .catch(() => {});
    }, INTERVALO_TARIFAS_MS);
    return () => clearInterval(id);
  }, [activo]);
}
