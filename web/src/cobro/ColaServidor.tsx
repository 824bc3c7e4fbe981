import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Reproductor } from '../reproductor/usarReproductor';

export interface PropsColaServidor {
  ajustes: Ajustes;
  pistas: Pista[];
  rep: Reproductor;
  fuente: 'local' | 'servidor';
}

// Slot of the guests' song requests from the server (paid play): they will enter the player's
// queue from here. Nothing is polled yet.
export function ColaServidor(_props: PropsColaServidor) {
  return null;
}
