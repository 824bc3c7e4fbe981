import { useSyncExternalStore } from 'react';
import { descargasEstado, descargasRefrescar, descargasSuscribir, type EstadoDescargas } from './almacenDescargas';

// The download store as a component sees it, updated on every change; the browsing screens
// read `rutas` (the tracks that play without internet).
export interface Descargas extends EstadoDescargas {
  descargasRefrescar: () => void;
}

const refrescar = () => {
  void descargasRefrescar();
};

export function usarDescargas(): Descargas {
  const estado = useSyncExternalStore(descargasSuscribir, descargasEstado);
  return { ...estado, descargasRefrescar: refrescar };
}
