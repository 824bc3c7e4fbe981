import type { Pista } from '../tipos/catalogo';
import type { Portada } from '../tipos/portadas';

export interface PortadaOnline {
  clave: string;
  portada: Portada | null;
  buscando: boolean;
  error: string | null;
}

const NADA: PortadaOnline = { clave: '', portada: null, buscando: false, error: null };

// Slot of the online cover lookup: until it is built no track has an online cover, so the
// screens fall back to their own covers and the placeholder.
export function usarPortadaOnline(_pista: Pista | null, _permitido: boolean): PortadaOnline {
  return NADA;
}
