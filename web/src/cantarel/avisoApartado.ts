import { useLayoutEffect, type RefObject } from 'react';

// A passing notice of the jukebox stands in the middle of the screen, over everything. While a
// dialog is open it stands clear of the dialog's panel instead (above it, below it, or beside
// it), so the focused button and the price line of a confirmation are never under it: a guest
// pressing the accept key sees what they press.

interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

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

// Puts the notice in the first band around the dialogs where it fits whole, else in the first
// band of all (with a dialog as big as the window, over the window).
function colocar(aviso: HTMLElement, panel: Rect): void {
  aviso.classList.add(CLASE);
  const bandas = bandasLibres(panel, innerWidth, innerHeight);
  if (bandas.length === 0) {
    bandas.push({ left: MARGEN, top: MARGEN, right: innerWidth - MARGEN, bottom: innerHeight - MARGEN });
  }
  let elegido: { banda: Rect; w: number; h: number } | null = null;
  for (const banda of bandas) {
    aviso.style.maxWidth = anchoMaximo(banda);
    const { width: w, height: h } = aviso.getBoundingClientRect();
    const cabe = w <= banda.right - banda.left + 0.5 && h <= banda.bottom - banda.top + 0.5;
    if (cabe || !elegido) elegido = { banda, w, h };
    if (cabe) break;
  }
  if (!elegido) return;
  const { banda, w, h } = elegido;
  aviso.style.maxWidth = anchoMaximo(banda);
  aviso.style.left = `${Math.round(banda.left + Math.max(0, (banda.right - banda.left - w) / 2))}px`;
  aviso.style.top = `${Math.round(banda.top + Math.max(0, (banda.bottom - banda.top - h) / 2))}px`;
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
