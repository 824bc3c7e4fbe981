import { useEffect, useLayoutEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { EVENTO_AVISO_MONEDA, eventoEscuchar } from '../comun/eventos';
import { lugarSobreControles, type Rect } from '../comun/lugarLibre';
import { usarAvisoPasajero } from '../comun/usarAvisoPasajero';

const DURACION_MS = 5000;

// What the operator may click, type in or move to with the keys.
const CONTROLES =
  'button, a[href], input, select, textarea, summary, label, [tabindex]:not([tabindex="-1"]), ' +
  '[role="button"], [role="tab"], [role="switch"], [role="checkbox"], [role="radio"], [role="menuitem"], ' +
  '[role="option"], [role="slider"], [contenteditable="true"]';

function controlesVisibles(aviso: HTMLElement): Rect[] {
  const r: Rect[] = [];
  for (const c of document.querySelectorAll<HTMLElement>(CONTROLES)) {
    if (aviso.contains(c) || (c.checkVisibility && !c.checkVisibility())) continue;
    const b = c.getBoundingClientRect();
    if (b.width === 0 || b.height === 0 || b.bottom <= 0 || b.right <= 0 || b.top >= innerHeight || b.left >= innerWidth)
      continue;
    r.push({ left: b.left, top: b.top, right: b.right, bottom: b.bottom });
  }
  return r;
}

// A coin's notice over the operator's screens (the settings screen, the panel, the login screen):
// the guest reads that their coin counted wherever the operator is, and the operator loses
// nothing to it. It stands where it covers no control, moves when the screen under it changes,
// and every click and key goes through it (it takes no pointer and no focus). Over the jukebox
// the jukebox's own notice says it.
export function AvisoMonedaEncargado({ activo }: { activo: boolean }) {
  const { aviso, mostrar, cerrar } = usarAvisoPasajero<string>();
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!activo) {
      cerrar();
      return;
    }
    return eventoEscuchar(EVENTO_AVISO_MONEDA, (texto) => mostrar(texto, DURACION_MS));
  }, [activo, mostrar, cerrar]);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!aviso || !el) return;
    let cuadro = 0;
    const colocar = () => {
      cuadro = 0;
      const { width, height } = el.getBoundingClientRect();
      const { left, top } = lugarSobreControles(width, height, innerWidth, innerHeight, controlesVisibles(el));
      if (el.style.left !== `${left}px`) el.style.left = `${left}px`;
      if (el.style.top !== `${top}px`) el.style.top = `${top}px`;
    };
    const pronto = () => {
      cuadro ||= requestAnimationFrame(colocar);
    };
    colocar();
    // Its own moves are no change of the screen under it.
    const cambios = new MutationObserver((registros) => {
      if (registros.some((r) => !el.contains(r.target))) pronto();
    });
    cambios.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'hidden', 'style'] });
    window.addEventListener('resize', pronto);
    window.addEventListener('scroll', pronto, true);
    return () => {
      if (cuadro) cancelAnimationFrame(cuadro);
      cambios.disconnect();
      window.removeEventListener('resize', pronto);
      window.removeEventListener('scroll', pronto, true);
    };
  }, [aviso]);

  if (!aviso) return null;
  return createPortal(
    <div ref={ref} key={aviso.n} className="aviso-moneda-encargado" role="status" aria-live="polite">
      <i className="bi bi-coin" aria-hidden="true" /> {aviso.contenido}
    </div>,
    document.body,
  );
}
