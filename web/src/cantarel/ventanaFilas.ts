import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { siguienteCuadro } from '../comun/cuadro';
import { filaVisible } from './piezas';

// A long list builds only the rows in view and a margin: hundreds of rows laid out, styled
// and kept for every artist a guest steps through were most of what the web view allocated
// and then kept while browsing. Rows wrap (a guest reads whole names), so their heights are
// measured as they are shown and estimated from those measured until then; spacers above and
// below the built rows keep the scroll height, so the bar and the pointer scroll as before.

export interface Ventana {
  ini: number;
  fin: number;
}

// Rows built past each edge of the view when the window moves, and the rows that must stay
// built past an edge before it moves: a held arrow key or a wheel moves it every few rows.
export const MARGEN_FILAS = 10;
const HOLGURA_FILAS = 3;
// A row's height before any has been measured (a guess; the first layout corrects it).
const PASO_INICIAL = 50;
const FILAS_INICIALES = 30;
// How long a moved window waits for a frame before it is built anyway (a hidden window draws none).
const ESPERA_SIN_CUADRO = 500;

// The step of each row (its height plus the gap to the next), measured or estimated.
class Pasos {
  private readonly medidos: Float64Array;
  private suma = 0;
  private cuenta = 0;
  constructor(
    readonly total: number,
    public estimado: number,
  ) {
    this.medidos = new Float64Array(total);
  }
  paso(i: number): number {
    const p = this.medidos[i];
    return p > 0 ? p : this.estimado;
  }
  poner(i: number, p: number): void {
    if (!(p > 0) || i < 0 || i >= this.total) return;
    const antes = this.medidos[i];
    if (antes > 0) {
      this.suma -= antes;
      this.cuenta--;
    }
    this.medidos[i] = p;
    this.suma += p;
    this.cuenta++;
    this.estimado = this.suma / this.cuenta;
  }
  entre(desde: number, hasta: number): number {
    let s = 0;
    for (let i = desde; i < hasta; i++) s += this.paso(i);
    return s;
  }
  // Another width wraps rows differently: what was measured no longer holds.
  olvidar(): void {
    this.medidos.fill(0);
    this.suma = 0;
    this.cuenta = 0;
  }
}

// The rows to build for a view from `desde` to `desde + alto` (in the list's scroll
// coordinates), knowing that row `ancla.i` starts at `ancla.pos`: the current window if it
// still covers the view with some rows to spare (and is not far bigger), else a new one.
// Also the first row in view and where it starts, to keep it in place when the window moves.
export function ventanaNecesaria(
  paso: (i: number) => number,
  total: number,
  ancla: { i: number; pos: number },
  desde: number,
  alto: number,
  actual: Ventana,
): { ventana: Ventana; primera: number; ultima: number; pos: number } {
  let i = Math.min(Math.max(ancla.i, 0), total - 1);
  let pos = ancla.pos;
  while (i > 0 && pos > desde) pos -= paso(--i);
  while (i < total - 1 && pos + paso(i) <= desde) pos += paso(i++);
  const primera = i;
  const posPrimera = pos;
  while (i < total - 1 && pos + paso(i) < desde + alto) pos += paso(i++);
  const ultima = i;
  const minimo = Math.max(0, primera - HOLGURA_FILAS);
  const maximo = Math.min(total, ultima + 1 + HOLGURA_FILAS);
  const cubre = actual.ini <= minimo && actual.fin >= maximo;
  const sobra = actual.fin - actual.ini > ultima - primera + 1 + 4 * MARGEN_FILAS;
  const ventana =
    cubre && !sobra
      ? actual
      : { ini: Math.max(0, primera - MARGEN_FILAS), fin: Math.min(total, ultima + 1 + MARGEN_FILAS) };
  return { ventana, primera, ultima, pos: posPrimera };
}

function alrededor(seleccion: number, total: number): Ventana {
  const ini = Math.max(0, Math.min(seleccion, total) - FILAS_INICIALES / 2);
  return { ini, fin: Math.min(total, ini + FILAS_INICIALES) };
}

// The rows of `lista` (its `total` rows carry `data-fila` with their position) to build in
// the scrolling box `caja` (given to it), the spacers' heights, and the box's scroll handler. The selected
// row is brought into view at the nearest edge whenever the selection or the list changes.
export function usarVentanaFilas<T extends HTMLElement>(lista: unknown, total: number, seleccion: number) {
  const caja = useRef<T>(null);
  const [ventana, setVentana] = useState<Ventana>(() => alrededor(seleccion, total));
  const estimado = useRef(PASO_INICIAL);
  const medidas = useRef<{ lista: unknown; pasos: Pasos } | null>(null);
  let medida = medidas.current;
  if (!medida || medida.lista !== lista || medida.pasos.total !== total) {
    medida = { lista, pasos: new Pasos(total, estimado.current) };
    medidas.current = medida;
  }
  const { pasos } = medida;
  let { ini, fin } = ventana;
  if (fin > total || ini >= fin) ({ ini, fin } = alrededor(seleccion, total));

  // What the last adjustment saw: the selection shown, and the row to keep in place.
  const visto = useRef<{ seleccion: number; lista: unknown; pendiente: boolean; ancla: { i: number; d: number } | null }>(
    { seleccion: -1, lista: null, pendiente: true, ancla: null },
  );

  // The rows last measured: built rows keep their heights until the box changes width.
  const medido = useRef<{ lista: unknown; ini: number; fin: number } | null>(null);

  // A window that moves while the rows in view are already built moves after the frame that
  // shows the key: building rows there delayed a held arrow's frame by as much as its paint.
  const aplazado = useRef({ esperando: false, montado: true, ahora: false });
  const aplazar = () => {
    const a = aplazado.current;
    if (a.esperando) return;
    a.esperando = true;
    // The first frame from now is the key's; the window moves once it is drawn.
    void siguienteCuadro(ESPERA_SIN_CUADRO)
      .then(() => siguienteCuadro(ESPERA_SIN_CUADRO))
      .then(() => {
        a.esperando = false;
        if (!a.montado) return;
        a.ahora = true;
        refAjustar.current();
        a.ahora = false;
      });
  };

  const ajustar = () => {
    const c = caja.current;
    if (!c) return;
    const alto = c.clientHeight;
    // No layout (a hidden box, or a test's document): every row, as before.
    if (alto === 0) {
      if (ini !== 0 || fin !== total) setVentana({ ini: 0, fin: total });
      return;
    }
    const filas = c.querySelectorAll<HTMLElement>('[data-fila]');
    if (filas.length === 0) return;
    const cajaArriba = c.getBoundingClientRect().top + c.clientTop;
    const indices = Array.from(filas, (f) => Number(f.dataset.fila));
    // Rows are measured when they are built (a key that only moves the selection reads one).
    const m = medido.current;
    const rects = !m || m.lista !== lista || m.ini !== ini || m.fin !== fin ? Array.from(filas, (f) => f.getBoundingClientRect()) : null;
    if (rects) {
      let hueco = 0;
      for (let k = 0; k + 1 < rects.length; k++) {
        pasos.poner(indices[k], rects[k + 1].top - rects[k].top);
        hueco = rects[k + 1].top - rects[k].bottom;
      }
      pasos.poner(indices[rects.length - 1], rects[rects.length - 1].height + hueco);
      estimado.current = pasos.estimado;
      medido.current = { lista, ini, fin };
    }

    const v = visto.current;
    // Another list builds its rows in its own frame anyway: its window is not put off.
    const mismaLista = v.lista === lista;
    // The row that was first in view stays where it was when rows above it were built.
    if (v.ancla) {
      const k = indices.indexOf(v.ancla.i);
      if (k >= 0) c.scrollTop += filas[k].getBoundingClientRect().top - cajaArriba - v.ancla.d;
      v.ancla = null;
    }
    // Rows' positions in the box's scroll coordinates do not move when it scrolls.
    const primeraPos = filas[0].getBoundingClientRect().top - cajaArriba + c.scrollTop;
    const primeraFila = indices[0];
    if (v.pendiente || v.seleccion !== seleccion || v.lista !== lista) {
      v.seleccion = seleccion;
      v.lista = lista;
      v.pendiente = false;
      const k = seleccion - primeraFila;
      if (k >= 0 && k < filas.length) filaVisible(c, filas[k]);
      else if (seleccion >= 0 && seleccion < total) {
        // Not built: scrolled to where it should be; once built it is put exactly in view.
        const pos =
          seleccion < primeraFila
            ? primeraPos - pasos.entre(seleccion, primeraFila)
            : primeraPos + pasos.entre(primeraFila, seleccion);
        if (pos < c.scrollTop) c.scrollTop = pos;
        else if (pos + pasos.paso(seleccion) > c.scrollTop + alto) c.scrollTop = pos + pasos.paso(seleccion) - alto;
        v.pendiente = true;
      }
    }
    const desde = c.scrollTop;
    const r = ventanaNecesaria((i) => pasos.paso(i), total, { i: primeraFila, pos: primeraPos }, desde, alto, { ini, fin });
    if (r.ventana.ini !== ini || r.ventana.fin !== fin) {
      const enVista = r.primera >= primeraFila && r.ultima <= indices[indices.length - 1];
      if (enVista && mismaLista && !v.pendiente && !aplazado.current.ahora) {
        aplazar();
        return;
      }
      v.ancla = { i: r.primera, d: r.pos - desde };
      setVentana(r.ventana);
    }
  };
  const refAjustar = useRef(ajustar);
  refAjustar.current = ajustar;

  useLayoutEffect(() => refAjustar.current(), [lista, total, seleccion, ini, fin]);
  useEffect(() => {
    const a = aplazado.current;
    a.montado = true;
    return () => {
      a.montado = false;
    };
  }, []);
  const alDesplazar = useCallback(() => refAjustar.current(), []);
  useEffect(() => {
    const c = caja.current;
    if (!c || typeof ResizeObserver === 'undefined') return;
    const o = new ResizeObserver(() => {
      medidas.current?.pasos.olvidar();
      medido.current = null;
      refAjustar.current();
    });
    o.observe(c);
    return () => o.disconnect();
  }, []);

  return { caja, ini, fin, arriba: pasos.entre(0, ini), abajo: pasos.entre(fin, total), alDesplazar };
}
