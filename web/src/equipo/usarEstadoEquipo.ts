import { useCallback, useEffect, useRef, useState } from 'react';
import { listen } from '../shell';
import type { Ajustes } from '../tipos/ajustes';
import { equipoEstado, equipoLatido } from '../puente/comandos';
import { textoDeError } from '../comun/errores';
import { sesionMultimediaFijar } from '../reproductor/medios';
import type { InformeEquipo } from '../tipos/equipo';

export interface EstadoDispositivo {
  equipo: InformeEquipo | null;
  error: string;
  actualizar: () => Promise<InformeEquipo | null>;
  refrescar: () => Promise<InformeEquipo | null>;
}

// The device state: taken from the back-end events and from an explicit check. The periodic
// heartbeat with usage metrics belongs to the telemetry build and is not sent from here yet.
export function usarEstadoEquipo(ajustes: Ajustes | null): EstadoDispositivo {
  const [equipo, setEquipo] = useState<InformeEquipo | null>(null);
  const [error, setError] = useState('');
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;

  const tomar = useCallback((e: unknown) => {
    if (!e || typeof e !== 'object') return;
    const informe = e as InformeEquipo;
    sesionMultimediaFijar(typeof informe.mediaQuery === 'string' ? informe.mediaQuery : '');
    setEquipo(informe);
  }, []);

  const actualizar = useCallback(async () => {
    try {
      const a = refAjustes.current;
      const informe = a?.token ? await equipoLatido({}, null) : await equipoEstado();
      tomar(informe);
      setError('');
      return informe;
    } catch (e) {
      setError(textoDeError(e));
      return null;
    }
  }, [tomar]);

  useEffect(() => {
    let vivo = true;
    const bajas: Array<() => void> = [];
    for (const evento of ['equipo:bloqueado', 'equipo:estado']) {
      listen<InformeEquipo>(evento, (e) => tomar(e.payload))
        .then((baja) => (vivo ? bajas.push(baja) : baja()))
        .catch(() => {});
    }
    return () => {
      vivo = false;
      bajas.forEach((b) => b());
    };
  }, [tomar]);

  return { equipo, error, actualizar, refrescar: actualizar };
}
