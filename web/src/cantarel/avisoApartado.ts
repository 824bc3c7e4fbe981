import { useLayoutEffect, type RefObject } from 'react';
import { lugarJuntoAlDialogo, type Rect } from '../comun/lugarLibre';

// A passing notice of the jukebox stands in the middle of the screen, over everything. While a
// dialog is open it stands clear of the dialog's panel instead (above it, below it, or beside
// it), so the focused button and the price line of a confirmation are never under it: a guest
// pressing the accept key sees what they press. A dialog that leaves no room for it has it over
// its edge, away from the focus, and the notice is read whole all the same (comun/lugarLibre.ts).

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
  const { left, top, zona } = lugarJuntoAlDialogo(panel, innerWidth, innerHeight, medir, foco);
  aviso.style.maxWidth = anchoMaximo(zona);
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
