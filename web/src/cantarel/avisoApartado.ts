import { useLayoutEffect, type RefObject } from 'react';
import type { Rect } from '../comun/lugarLibre';

// A passing notice of the jukebox stands in the middle of the screen, over everything. While a
// dialog is open it stands clear of the dialog's panel instead (above it, below it, or beside
// it), so the focused button and the price line of a confirmation are never under it: a guest
// pressing the accept key sees what they press. A dialog that leaves no room for it has it over
// its edge, away from the focus, and the notice is read whole all the same.


// Room left between the notice, the panel and the window's edges.
const MARGEN = 12;

// The free bands of the window around `panel`, biggest first among the ones above and below
// (they take the notice at its full width), then the sides.
export function bandasLibres(panel: Rect, ancho: number, alto: number, margen = MARGEN): Rect[] {
  const arriba = { left: margen, top: margen, right: ancho - margen, bottom: panel.top - margen };
  const abajo = { left: margen, top: panel.bottom + margen, right: ancho - margen, bottom: alto - margen };
  const izquierda = { left: margen, top: margen, right: panel.left - margen, bottom: alto - margen };
  const derecha = { left: panel.right + margen, top: margen, right: ancho - margen, bottom: alto - margen };
  const altura = (r: Rect) => r.bottom - r.top;
  const anchura = (r: Rect) => r.right - r.left;
  const verticales = [arriba, abajo].sort((a, b) => altura(b) - altura(a));
  const laterales = [izquierda, derecha].sort((a, b) => anchura(b) - anchura(a));
  return [...verticales, ...laterales].filter((r) => altura(r) > 0 && anchura(r) > 0);
}

// The union of the open dialogs' panels, within the window; none when no dialog shows.
function panelesAbiertos(aviso: HTMLElement): Rect | null {
  let union: Rect | null = null;
  for (const d of document.querySelectorAll<HTMLElement>('[role="dialog"], [role="alertdialog"]')) {
    if (d.contains(aviso) || (d.checkVisibility && !d.checkVisibility())) continue;
    const r = d.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    union = union
      ? {
          left: Math.min(union.left, r.left),
          top: Math.min(union.top, r.top),
          right: Math.max(union.right, r.right),
          bottom: Math.max(union.bottom, r.bottom),
        }
      : { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }
  if (!union) return null;
  return {
    left: Math.max(0, union.left),
    top: Math.max(0, union.top),
    right: Math.min(innerWidth, union.right),
    bottom: Math.min(innerHeight, union.bottom),
  };
}

const CLASE = 'kv-aviso-apartado';

function soltar(aviso: HTMLElement): void {
  aviso.classList.remove(CLASE);
  aviso.style.removeProperty('left');
  aviso.style.removeProperty('top');
  aviso.style.removeProperty('max-width');
}

// No wider than the band, nor than the notice ever is.
const anchoMaximo = (banda: Rect) => `min(${Math.floor(banda.right - banda.left)}px, 80vw, 34em)`;

const sePisan = (a: Rect, b: Rect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

export interface LugarAviso {
  left: number;
  top: number;
  // The band it was measured in: its width bounds the notice's.
  banda: Rect;
}

// Where the notice goes, `medir` giving its size when a band bounds its width: in the middle of
// the first band around the dialogs where it fits whole. When none holds it (a dialog nearly as
// big as the window, as the search is), it goes over the dialogs' edge at the top or the bottom
// of the window, on the side with more room, or on the other when that one would cover the
// focused control: always whole and inside the window.
export function lugarDelAviso(
  panel: Rect,
  ancho: number,
  alto: number,
  medir: (banda: Rect) => { w: number; h: number },
  foco: Rect | null,
  margen = MARGEN,
): LugarAviso {
  for (const banda of bandasLibres(panel, ancho, alto, margen)) {
    const { w, h } = medir(banda);
    const anchura = banda.right - banda.left;
    const altura = banda.bottom - banda.top;
    if (w <= anchura + 0.5 && h <= altura + 0.5) {
      return { left: Math.round(banda.left + (anchura - w) / 2), top: Math.round(banda.top + (altura - h) / 2), banda };
    }
  }
  const ventana = { left: margen, top: margen, right: ancho - margen, bottom: alto - margen };
  const { w, h } = medir(ventana);
  const left = Math.round(ventana.left + Math.max(0, (ventana.right - ventana.left - w) / 2));
  const arriba = { left, top: ventana.top, banda: ventana };
  const abajo = { left, top: Math.round(Math.max(ventana.top, ventana.bottom - h)), banda: ventana };
  const [primero, otro] = panel.top >= alto - panel.bottom ? [arriba, abajo] : [abajo, arriba];
  const tapa = (l: LugarAviso) => !!foco && sePisan({ left: l.left, top: l.top, right: l.left + w, bottom: l.top + h }, foco);
  return tapa(primero) && !tapa(otro) ? otro : primero;
}

function colocar(aviso: HTMLElement, panel: Rect): void {
  aviso.classList.add(CLASE);
  // A band so narrow that words stick out of the notice does not hold it.
  const medir = (banda: Rect) => {
    aviso.style.maxWidth = anchoMaximo(banda);
    const { width, height: h } = aviso.getBoundingClientRect();
    return { w: aviso.scrollWidth > aviso.clientWidth + 1 ? Infinity : width, h };
  };
  const activo = document.activeElement;
  const foco = activo instanceof HTMLElement && activo !== document.body ? activo.getBoundingClientRect() : null;
  const { left, top, banda } = lugarDelAviso(panel, innerWidth, innerHeight, medir, foco);
  aviso.style.maxWidth = anchoMaximo(banda);
  aviso.style.left = `${left}px`;
  aviso.style.top = `${top}px`;
}

// Keeps the notice in `ref` clear of every open dialog for as long as it shows: placed again
// when a dialog opens, closes or changes size, and when the window does. Each time before the
// page paints (the observers answer then), so a dialog never shows under the notice, not even
// for one frame.
export function usarAvisoApartado(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const aviso = ref.current;
    if (!aviso) return;
    const observados = new Set<Element>();
    const tamanos = typeof ResizeObserver === 'function' ? new ResizeObserver(() => revisar()) : null;
    // The dialogs and the window as last placed: most changes of the page move neither.
    let ultimo = '';
    const revisar = () => {
      const paneles = document.querySelectorAll('[role="dialog"], [role="alertdialog"]');
      for (const p of paneles) {
        if (!observados.has(p) && !p.contains(aviso)) {
          observados.add(p);
          tamanos?.observe(p);
        }
      }
      const panel = panelesAbiertos(aviso);
      const huella = panel ? [panel.left, panel.top, panel.right, panel.bottom, innerWidth, innerHeight].join() : '';
      if (huella === ultimo) return;
      ultimo = huella;
      if (panel) colocar(aviso, panel);
      else soltar(aviso);
    };
    revisar();
    const cambios = new MutationObserver(revisar);
    cambios.observe(document.body, { childList: true, subtree: true });
    window.addEventListener('resize', revisar);
    return () => {
      cambios.disconnect();
      tamanos?.disconnect();
      window.removeEventListener('resize', revisar);
    };
  }, [ref]);
}
