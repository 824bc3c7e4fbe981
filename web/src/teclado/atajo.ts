import { EVENTO_ATAJO, eventoEmitir } from '../comun/eventos';
import type { IdAccion } from './acciones';

// Key actions reach the jukebox's operations as a window event, the action id as detail.
export function anunciarAtajo(accion: IdAccion): void {
  eventoEmitir(EVENTO_ATAJO, accion);
}
