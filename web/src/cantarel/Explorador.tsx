import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Conteo } from '../catalogo/normalizar';
import type { ModoExplorador } from './navegacion';

export interface PropsExplorador {
  pistas: Pista[];
  ajustes: Ajustes;
  base: string;
  modo: ModoExplorador;
  artistas: Conteo[];
  generos: Conteo[];
  artista: string | null;
  genero: string | null;
  letra: string | null;
  onCerrar: () => void;
  onArtista: (nombre: string | null) => void;
  onGenero: (nombre: string | null) => void;
  onLetra: (letra: string) => void;
}

// Slot of the explorer of artists, genres and letters: the view opens it and takes its
// choices through these handlers; the dialog itself comes with the browsing screens.
export function Explorador(_props: PropsExplorador) {
  return null;
}
