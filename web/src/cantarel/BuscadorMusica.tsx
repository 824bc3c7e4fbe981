import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';

export interface PropsBuscadorMusica {
  pistas: Pista[];
  valor: string;
  ajustes: Ajustes;
  base: string;
  onCerrar: () => void;
  onAplicar: (texto: string, pista?: Pista) => void;
}

// Slot of the search dialog with its on-screen keyboard: the view opens it and applies what
// it answers; the dialog itself comes with the browsing screens.
export function BuscadorMusica(_props: PropsBuscadorMusica) {
  return null;
}
