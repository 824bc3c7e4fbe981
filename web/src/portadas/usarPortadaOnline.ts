import { useEffect, useState } from 'react';
import type { Pista } from '../tipos/catalogo';
import type { Portada } from '../tipos/portadas';
import { EVENTO_PORTADAS_LIMPIADAS, eventoEscuchar } from '../comun/eventos';
import { textoDeError } from '../comun/errores';
import { datosDePortada } from './datosDePortada';
import { buscarPortadaEnPagina } from './buscarPortadaEnPagina';

export interface PortadaOnline {
  clave: string;
  portada: Portada | null;
  buscando: boolean;
  error: string | null;
}

// A track must stay on screen this long before its cover is asked for, so scrolling fast
// through the list sends nothing.
export const ESPERA_BUSQUEDA_MS = 650;

// Grows with every clearing of the cover folder: a track shown again asks again.
function usarLimpiezas(): number {
  const [limpiezas, setLimpiezas] = useState(0);
  useEffect(() => eventoEscuchar(EVENTO_PORTADAS_LIMPIADAS, () => setLimpiezas((n) => n + 1)), []);
  return limpiezas;
}

// The online cover of the track shown, while `permitido` (covers on, and the track has no
// cover of its own that loads). A new track reads "buscando" at once, never the old image.
export function usarPortadaOnline(pista: Pista | null, permitido: boolean): PortadaOnline {
  const { artista, album } = datosDePortada(pista);
  const limpiezas = usarLimpiezas();
  const clave = `${artista}|${album}|${limpiezas}`;
  const [estado, setEstado] = useState<PortadaOnline>({ clave: '', portada: null, buscando: false, error: null });

  useEffect(() => {
    if (!permitido || artista === '') {
      setEstado({ clave, portada: null, buscando: false, error: null });
      return;
    }
    setEstado({ clave, portada: null, buscando: true, error: null });
    let vigente = true;
    const espera = setTimeout(() => {
      buscarPortadaEnPagina(artista, album).then(
        (portada) => {
          if (vigente) setEstado({ clave, portada, buscando: false, error: null });
        },
        (e: unknown) => {
          if (vigente) setEstado({ clave, portada: null, buscando: false, error: textoDeError(e) });
        },
      );
    }, ESPERA_BUSQUEDA_MS);
    return () => {
      vigente = false;
      clearTimeout(espera);
    };
  }, [permitido, artista, album, clave]);

  if (permitido && estado.clave === clave) return estado;
  return { clave, portada: null, buscando: permitido && artista !== '', error: null };
}
