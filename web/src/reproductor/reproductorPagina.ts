// What the rest of the page asks of the jukebox's player (the heartbeat's usage figures, the
// night update): whether music is playing and how many tracks the queue holds. The player
// publishes itself here while it is mounted; with none, nothing plays and the queue is empty.

export interface ReproductorPublicado {
  sonando: () => boolean;
  enCola: () => number;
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
