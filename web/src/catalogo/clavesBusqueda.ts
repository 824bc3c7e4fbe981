import type { Pista } from '../tipos/catalogo';
import { textoBusqueda } from './busqueda';

// The search texts of a whole list (textoBusqueda of titulo, artista, genero and categoria),
// kept for a dialog or filter that asks on every keystroke. A big library would hold one
// text per track and field; here the titles of each block of tracks are one long text, and
// the other three fields, which repeat across tracks, are positions in a table of their
// distinct texts. A query then runs one native search per block and one test per distinct
// artist or genre, instead of one per track.

// Cannot come from the search field (a single-line input), so no query matches across two
// titles.
const SEPARADOR = '\u0000';

export const PISTAS_POR_BLOQUE = 4000;

export class ClavesBusqueda {
  readonly total: number;
  private readonly pistas: readonly Pista[];
  // Per block, its titles joined by SEPARADOR; per track, where its title starts in its block.
  private readonly bloques: string[] = [];
  private readonly inicios: Int32Array;
  // Per track, three positions in `textos`: artista, genero, categoria.
  private readonly campos: Int32Array;
  private readonly textos: string[] = [];
  private posiciones: Map<string, number> | null = new Map();

  constructor(pistas: readonly Pista[]) {
    this.pistas = pistas;
    this.total = pistas.length;
    this.inicios = new Int32Array(this.total);
    this.campos = new Int32Array(this.total * 3);
  }

  // Tracks whose texts are kept so far.
  get hechas(): number {
    return Math.min(this.total, this.bloques.length * PISTAS_POR_BLOQUE);
  }

  private posicion(texto: string | null | undefined): number {
    const t = texto ?? '';
    const posiciones = this.posiciones as Map<string, number>;
    let k = posiciones.get(t);
    if (k === undefined) {
      k = this.textos.length;
      this.textos.push(textoBusqueda(t));
      posiciones.set(t, k);
    }
    return k;
  }

  // Works out the next block; false once every block is done.
  paso(): boolean {
    const desde = this.hechas;
    if (desde >= this.total) return false;
    const hasta = Math.min(this.total, desde + PISTAS_POR_BLOQUE);
    const titulos: string[] = new Array(hasta - desde);
    let largo = 0;
    for (let i = desde; i < hasta; i++) {
      const p = this.pistas[i];
      const t = textoBusqueda(p.titulo ?? '');
      titulos[i - desde] = t;
      this.inicios[i] = largo;
      largo += t.length + 1;
      this.campos[i * 3] = this.posicion(p.artista);
      this.campos[i * 3 + 1] = this.posicion(p.genero);
      this.campos[i * 3 + 2] = this.posicion(p.categoria);
    }
    this.bloques.push(titulos.join(SEPARADOR));
    // The raw texts are not asked for again once every track is done.
    if (hasta === this.total) this.posiciones = null;
    return hasta < this.total;
  }

  completar(): this {
    while (this.paso());
    return this;
  }

  // Marks (1) the tracks that match q, a query already through textoBusqueda (pistaCoincide).
  coincidencias(q: string): Uint8Array {
    this.completar();
    const marcas = new Uint8Array(this.total);
    if (q === '') return marcas.fill(1);
    const { inicios, campos, bloques } = this;
    const cruzaTitulos = q.includes(SEPARADOR);
    for (let b = 0; b < bloques.length; b++) {
      const bloque = bloques[b];
      const primera = b * PISTAS_POR_BLOQUE;
      const ultima = Math.min(this.total, primera + PISTAS_POR_BLOQUE) - 1;
      const fin = (i: number) => (i < ultima ? inicios[i + 1] - 1 : bloque.length);
      if (cruzaTitulos) {
        for (let i = primera; i <= ultima; i++) if (bloque.slice(inicios[i], fin(i)).includes(q)) marcas[i] = 1;
        continue;
      }
      // Without a separator in q, every hit lies inside one title.
      let i = primera;
      let donde = bloque.indexOf(q);
      while (donde >= 0) {
        while (i < ultima && inicios[i + 1] <= donde) i++;
        marcas[i] = 1;
        if (i === ultima) break;
        donde = bloque.indexOf(q, inicios[i + 1]);
      }
    }
    const textoCoincide = new Uint8Array(this.textos.length);
    for (let k = 0; k < this.textos.length; k++) if (this.textos[k].includes(q)) textoCoincide[k] = 1;
    for (let i = 0; i < this.total; i++) {
      if (marcas[i] === 0 && (textoCoincide[campos[i * 3]] | textoCoincide[campos[i * 3 + 1]] | textoCoincide[campos[i * 3 + 2]]))
        marcas[i] = 1;
    }
    return marcas;
  }
}
