import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { ventanaPantallaCompleta } from '../puente/comandos';
import { textoDeError } from '../comun/errores';
import { enAplicacion } from '../comun/plataforma';
import { EVENTO_ATAJO, eventoEscuchar } from '../comun/eventos';
import { tecladoEfectivo } from '../teclado/teclas';
import type { IdAccion } from '../teclado/acciones';
import type { Reproductor } from '../reproductor/usarReproductor';
import { usarSenalMonedero } from '../cobro/senalMonedero';

export interface PropsOperacionesCantarel {
  ajustes: Ajustes;
  activa: boolean;
  pista: Pista | null;
  rep: Reproductor;
  sesion: Pista[];
  onNavegar: (accion: IdAccion) => void;
  onAviso: (texto: string) => void;
  onRestablecer: () => void;
}

// The operator's actions: the coin history, the ranking, saving a copy, the reset and closing
// or powering off. Their dialogs come with the operator panel; until then the keys of these
// actions do nothing.
const DEL_OPERADOR: ReadonlySet<string> = new Set(['historial', 'ranking', 'comprar', 'reiniciar', 'cerrar', 'apagar']);

const volumenLimitar = (v: number) => Math.min(1, Math.max(0, Math.round(v * 1000) / 1000));

async function pantallaCompletaAlternar(): Promise<void> {
  if (enAplicacion()) {
    await ventanaPantallaCompleta();
    return;
  }
  if (document.fullscreenElement) await document.exitFullscreen();
  else await document.documentElement.requestFullscreen();
}

// The one receiver of the key actions of the jukebox: while the jukebox is shown it carries
// out the playback and volume actions on the player, registers the coin acceptors' signals
// and hands every browsing action to the view's navigation.
export function OperacionesCantarel(props: PropsOperacionesCantarel) {
  const ref = useRef(props);
  ref.current = props;
  const senalMonedero = usarSenalMonedero({
    ahora: () => performance.now(),
    token: () => ref.current.ajustes.token,
    intervalo: () => tecladoEfectivo(ref.current.ajustes).intervaloMonedero,
    aviso: (t) => ref.current.onAviso(t),
  });

  useEffect(() => {
    const alAtajo = (accion: IdAccion) => {
      const p = ref.current;
      if (!p.activa || typeof accion !== 'string') return;
      const paso = tecladoEfectivo(p.ajustes).pasoVolumen / 100;
      switch (accion) {
        case 'volumenSubir':
          p.rep.setVolumen((v) => volumenLimitar(v + paso));
          return;
        case 'volumenBajar':
          p.rep.setVolumen((v) => volumenLimitar(v - paso));
          return;
        case 'silencio':
          p.rep.setSilenciado((s) => !s);
          return;
        case 'pausa':
          p.rep.alternar();
          return;
        case 'siguiente':
          p.rep.siguiente();
          return;
        case 'monedero1':
        case 'monedero2':
          senalMonedero(accion);
          return;
        case 'pantallaCompleta':
          pantallaCompletaAlternar().catch((err: unknown) =>
            ref.current.onAviso(`No se pudo cambiar la pantalla: ${textoDeError(err)}`),
          );
          return;
        default:
          if (!DEL_OPERADOR.has(accion)) p.onNavegar(accion);
      }
    };
    return eventoEscuchar(EVENTO_ATAJO, alAtajo);
  }, [senalMonedero]);

  return null;
}
