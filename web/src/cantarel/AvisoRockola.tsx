import { useRef, type ReactNode } from 'react';
import { AvisoPantalla } from '../comun/AvisoPantalla';
import { usarAvisoApartado } from './avisoApartado';

export interface PropsAvisoRockola {
  fallo: boolean;
  onCerrar: () => void;
  children: ReactNode;
}

// The jukebox's passing notice (a coin, a play, a priority, a failure): in the middle of the
// screen, or clear of a dialog while one is open. Only while the jukebox shows: over the
// operator's screens a coin's notice has a place of its own.
export function AvisoRockola({ fallo, onCerrar, children }: PropsAvisoRockola) {
  const ref = useRef<HTMLDivElement>(null);
  usarAvisoApartado(ref);
  return (
    <AvisoPantalla
      ref={ref}
      clase={fallo ? 'kv-aviso kv-aviso-fallo' : 'kv-aviso'}
      icono={fallo ? 'exclamation-triangle-fill' : undefined}
      onCerrar={onCerrar}
    >
      {children}
    </AvisoPantalla>
  );
}
