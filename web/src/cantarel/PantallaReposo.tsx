import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';

export interface PropsPantallaReposo {
  ajustes: Ajustes;
  pista: Pista | null;
  sonando: boolean;
  activa: boolean;
  base: string;
}

// Slot of the idle screen that shows the playing track when nobody touches the jukebox.
export function PantallaReposo(_props: PropsPantallaReposo) {
  return null;
}
