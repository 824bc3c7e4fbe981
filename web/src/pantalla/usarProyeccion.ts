import { useEffect, useRef } from 'react';
import { esAndroid } from '../puente/equipo';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { proyeccionConstruir, proyeccionEnviar } from './proyeccion';
import { pantallaCerrar } from './ventanaPantalla';

export const INTERVALO_PROYECCION_MS = 250;
const EVENTOS_MEDIO = ['play', 'pause', 'seeked', 'loadedmetadata', 'ended'] as const;

// The sender of the jukebox: four times a second, and at once on the element's media events,
// it tells the window "pantalla" what plays. Sends fail quietly while that window does not
// exist. Unmounting closes the window.
export function usarProyeccion(medio: HTMLMediaElement | null, pista: Pista | null, ajustes: Ajustes, base: string): void {
  const ultimo = useRef({ medio, pista, ajustes, base });
  ultimo.current = { medio, pista, ajustes, base };
  const enviar = useRef<() => void>(() => {});

  useEffect(() => {
    let activo = false;
    let vivo = true;
    enviar.current = () => {
      if (!activo) return;
      const u = ultimo.current;
      proyeccionEnviar(proyeccionConstruir(u.medio, u.pista, u.ajustes, u.base)).catch(() => {});
    };
    void esAndroid().then((android) => {
      if (!vivo || android) return;
      activo = true;
      enviar.current();
    });
    const reloj = setInterval(() => enviar.current(), INTERVALO_PROYECCION_MS);
    return () => {
      vivo = false;
      activo = false;
      clearInterval(reloj);
      pantallaCerrar().catch(() => {});
    };
  }, []);

  useEffect(() => {
    if (!medio) return;
    const alEvento = () => enviar.current();
    for (const e of EVENTOS_MEDIO) medio.addEventListener(e, alEvento);
    return () => {
      for (const e of EVENTOS_MEDIO) medio.removeEventListener(e, alEvento);
    };
  }, [medio]);
}
