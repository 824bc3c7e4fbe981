// What the rest of the page asks of the jukebox's player (the heartbeat's usage figures, the
// night update, the blocked screen): whether music is playing, how many tracks the queue holds,
// and to fall silent. The player publishes itself here while it is mounted; with none, nothing
// plays and the queue is empty.

export interface ReproductorPublicado {
  sonando: () => boolean;
  enCola: () => number;
  // Stops and empties the element, so it neither plays nor buffers.
  detener?: () => void;
}

let publicado: ReproductorPublicado | null = null;

// Publishes `r` as the page's player; the answer takes it back (if still the published one).
export function reproductorPublicar(r: ReproductorPublicado): () => void {
  publicado = r;
  return () => {
    if (publicado === r) publicado = null;
  };
}

export function musicaSonando(): boolean {
  return publicado?.sonando() ?? false;
}

export function pistasEnCola(): number {
  return publicado?.enCola() ?? 0;
}

export function reproductorDetener(): void {
  publicado?.detener?.();
}
