import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { accionDeTecla, tecladoEfectivo } from '../teclado/teclas';
import { aceptarEnAviso, anunciarAtajo } from '../teclado/atajo';

export type Vista = 'cantarel' | 'ajustes' | 'bar';

const SELECTOR_DIALOGO = '[role="alertdialog"], [role="dialog"], .kv-modal-fondo';

function dialogosAbiertos(): Element[] {
  return Array.from(document.querySelectorAll(SELECTOR_DIALOGO));
}

function esDialogoActualizacion(d: Element): boolean {
  return d.matches('.act-panel') || !!d.closest('.act-panel') || !!d.querySelector('.act-panel');
}

function enCampoDeTexto(objetivo: EventTarget | null): boolean {
  if (!(objetivo instanceof Element)) return false;
  if (objetivo.closest('input, textarea, select, [role=searchbox], [role=textbox]')) return true;
  const editable = objetivo.closest('[contenteditable]');
  return !!editable && editable.getAttribute('contenteditable') !== 'false';
}

// Keys that work everywhere. Listening in the bubbling phase lets dialogs, the idle screen and
// the keys card, which listen while capturing, see a key first and stop it.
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
    const alTeclear = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (document.documentElement.dataset.capturandoTecla === 'si') return;
      const v = refVista.current;
      const teclado = tecladoEfectivo(refAjustes.current);

      const dialogos = dialogosAbiertos();
      if (dialogos.length > 0) {
        if (v === 'cantarel' && dialogos.every(esDialogoActualizacion)) {
          const accion = accionDeTecla(e, teclado);
          if (accion === 'monedero1' || accion === 'monedero2') {
            e.preventDefault();
            anunciarAtajo(accion);
          }
        }
        return;
      }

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
        if (accion === 'aceptar' && aceptarEnAviso()) return;
        anunciarAtajo(accion);
      }
    };
    window.addEventListener('keydown', alTeclear);
    return () => window.removeEventListener('keydown', alTeclear);
  }, []);
}
