// The positions of each category's tracks (by its comparison key), in catalogue order, so
// choosing an artist looks at that artist's tracks only, not at the whole catalogue. With a
// big library the map costs tens of milliseconds: it is built in blocks after the load, and
// a lookup that comes sooner finishes the rest at once.

export const PISTAS_POR_TANDA = 10000;

export class PosicionesCategoria {
  private readonly mapa = new Map<string, number[]>();
  private hechas = 0;

  constructor(private readonly claves: readonly string[]) {}

  // Adds the next block; false once every track is in.
  paso(): boolean {
    const { claves, mapa } = this;
    const hasta = Math.min(claves.length, this.hechas + PISTAS_POR_TANDA);
    for (let i = this.hechas; i < hasta; i++) {
      const lista = mapa.get(claves[i]);
      if (lista) lista.push(i);
      else mapa.set(claves[i], [i]);
    }
    this.hechas = hasta;
    return hasta < claves.length;
  }

  de(clave: string): readonly number[] {
    while (this.paso());
    return this.mapa.get(clave) ?? [];
  }
}
