// Slot of the offline download store as the browsing screens see it: the paths that play
// without internet. Until the store is built there are none.
export interface Descargas {
  rutas: ReadonlySet<string>;
  descargasRefrescar: () => void;
}

const NINGUNA: Descargas = { rutas: new Set<string>(), descargasRefrescar: () => {} };

export function usarDescargas(): Descargas {
  return NINGUNA;
}
