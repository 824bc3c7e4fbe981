import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';

// Slot of the projection to the external screen: the jukebox hands it the media element and
// the current track; nothing is sent until the external screen exists.
export function usarProyeccion(
  _medio: HTMLMediaElement | null,
  _pista: Pista | null,
  _ajustes: Ajustes,
  _base: string,
): void {}
