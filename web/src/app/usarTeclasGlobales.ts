import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { accionDeTecla, tecladoEfectivo } from '../teclado/teclas';
import { anunciarAtajo } from '../teclado/atajo';

export type Vista = 'cantarel' | 'ajustes' | 'bar';

const SELECTOR_DIALOGO = '[role="alertdialog"], [role="dialog"], .kv-modal-fondo';

function dialogosAbiertos(): Element[] {
  return Array.from(document.querySelectorAll(SELECTOR_DIALOGO));
}

function enCampoDeTexto(objetivo: EventTarget | null): boolean {
  if (!(objetivo instanceof Element)) return false;
  if (objetivo.closest('input, textarea, select, [role=searchbox], [role=textbox]')) return true;
  const editable = objetivo.closest('[contenteditable]');
  return !!editable && editable.getAttribute('contenteditable') !== 'false';
}

// Keys that work everywhere. Listening in the bubbling phase lets dialogs, the idle screen and
// the keys card, which listen while capturing, see a key first and stop it. Coin keys are the
// exception: the acceptor has taken the coin whatever is on screen, so on the jukebox they
// are counted while capturing, before any dialog or the idle screen sees them, and go no
// further (a coin never presses or closes anything). The root listens from its first render,
// ahead of every dialog.
export function usarTeclasGlobales(
  vista: Vista,
  cambiarVista: (v: Vista) => void,
  ajustes: Ajustes | null,
): void {
  const refVista = useRef(vista);
  refVista.current = vista;
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;
  const refCambiar = useRef(cambiarVista);
  refCambiar.current = cambiarVista;

  useEffect(() => {
    const alMoneda = (e: KeyboardEvent) => {
      if (e.defaultPrevented || refVista.current !== 'cantarel') return;
      if (document.documentElement.dataset.capturandoTecla === 'si' || enCampoDeTexto(e.target)) return;
      const accion = accionDeTecla(e, tecladoEfectivo(refAjustes.current));
      if (accion !== 'monedero1' && accion !== 'monedero2') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      anunciarAtajo(accion);
    };
    const alTeclear = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (document.documentElement.dataset.capturandoTecla === 'si') return;
      const v = refVista.current;
      const teclado = tecladoEfectivo(refAjustes.current);

      if (dialogosAbiertos().length > 0) return;

      if (e.key === 'Escape') {
        if (v !== 'cantarel') {
          e.preventDefault();
          refCambiar.current('cantarel');
        }
        return;
      }

      if (enCampoDeTexto(e.target)) return;
      if ((e.key === 'Enter' || e.key === ' ') && e.target instanceof Element && e.target.closest('button')) return;

      const accion = accionDeTecla(e, teclado);
      if (!accion) return;
      if (accion === 'configuracion') {
        e.preventDefault();
        refCambiar.current(v === 'cantarel' ? 'ajustes' : 'cantarel');
        return;
      }
      if (v === 'cantarel') {
        e.preventDefault();
        anunciarAtajo(accion);
      }
    };
    window.addEventListener('keydown', alMoneda, true);
    window.addEventListener('keydown', alTeclear);
    return () => {
      window.removeEventListener('keydown', alMoneda, true);
      window.removeEventListener('keydown', alTeclear);
    };
  }, []);
}
