import type { IdAccion } from './acciones';

// Key actions reach the jukebox's operations as this window event, the action id as detail.
export const EVENTO_ATAJO = 'rukcantarel:atajo';

export function anunciarAtajo(accion: IdAccion): void {
  window.dispatchEvent(new CustomEvent<IdAccion>(EVENTO_ATAJO, { detail: accion }));
}
