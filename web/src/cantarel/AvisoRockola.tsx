import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { AvisoPantalla } from '../comun/AvisoPantalla';
import { usarAvisoApartado } from './avisoApartado';

export interface PropsAvisoRockola {
  fallo: boolean;
  // The jukebox is hidden (the settings screen or the panel shows): a coin still counts there,
  // so its notice shows over that screen, in the jukebox's skin and size.
  fuera: boolean;
  skin: string;
  onCerrar: () => void;
  children: ReactNode;
}

// The jukebox's passing notice (a coin, a play, a priority, a failure): in the middle of the
// screen, or clear of a dialog while one is open.
export function AvisoRockola({ fuera, skin, ...aviso }: PropsAvisoRockola) {
  if (!fuera) return <Aviso {...aviso} />;
  // The jukebox's own box would cover the screen: this one only carries its skin and size.
  return createPortal(
    <div className="kv kv-capa-aviso" data-skin={skin}>
      <Aviso {...aviso} />
    </div>,
    document.body,
  );
}

// Placed anew wherever it is mounted.
function Aviso({ fallo, onCerrar, children }: Omit<PropsAvisoRockola, 'fuera' | 'skin'>) {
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
