import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { accionDeTecla, tecladoEfectivo } from '../teclado/teclas';
import { ATRIBUTO_CAMPO_INVITADO, aceptarEnAviso, anunciarAtajo } from '../teclado/atajo';
import { hayDialogoAbierto } from '../comun/usarDialogo';
import { hayReceptorMonedas, monedaAVentana, teclasTomar } from '../cobro/monedasRetenidas';

export type Vista = 'cantarel' | 'ajustes' | 'bar';

// The screen really shown, which is not always the view: the blocked screen, the loading screen
// and the login screen stand in for the jukebox (the first two for every view).
export type PantallaMostrada = Vista | 'bloqueo' | 'carga' | 'entrar';

function enCampoDeTexto(objetivo: EventTarget | null): boolean {
  if (!(objetivo instanceof Element)) return false;
  if (objetivo.closest('input, textarea, select, [role=searchbox], [role=textbox]')) return true;
  const editable = objetivo.closest('[contenteditable]');
  return !!editable && editable.getAttribute('contenteditable') !== 'false';
}

// The operator types there: a coin key stays a letter.
const enCampoDelEncargado = (objetivo: EventTarget | null) =>
  enCampoDeTexto(objetivo) && !(objetivo as Element).closest(`[${ATRIBUTO_CAMPO_INVITADO}]`);

// A key aimed at a control of the screen rather than at the page as a whole.
const enControl = (objetivo: EventTarget | null) =>
  objetivo instanceof Element && objetivo !== document.body && objetivo !== document.documentElement;

// Keys that work everywhere. Listening in the bubbling phase lets dialogs, the idle screen and
// the keys card, which listen while capturing, see a key first and stop it. Coin keys are the
// exception: the acceptor has taken the coin whatever is on screen, so they are counted while
// capturing, before any dialog, search field or the idle screen sees them, and go no further
// (a coin never types, presses or closes anything), on the settings screen and the panel too.
// Two places keep the key for the operator: a text field of theirs, and the keys card while it
// waits for a key. The root listens from its first render, ahead of every dialog. Where no
// screen counts coins (the loading and the blocked screens, the settings screen before the
// jukebox is first up) the window keeps the coin for the next one that does; and until the
// settings are read, when the page cannot tell a coin key, the window reads the coin keys.
//
// A key acts on the screen that shows when it is pressed, or not at all: it never changes a
// view hidden under the blocked or loading screen, to come up when that screen goes. Only the
// jukebox takes Enter and Space for its own; on the login, blocked and settings screens they
// press what has the focus, as in any browser.
export function usarTeclasGlobales(
  mostrada: PantallaMostrada,
  cambiarVista: (v: Vista) => void,
  ajustes: Ajustes | null,
): void {
  const refMostrada = useRef(mostrada);
  refMostrada.current = mostrada;
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;
  const refCambiar = useRef(cambiarVista);
  refCambiar.current = cambiarVista;

  useEffect(() => {
    const alMoneda = (e: KeyboardEvent) => {
      if (e.defaultPrevented || !refAjustes.current) return;
      if (document.documentElement.dataset.capturandoTecla === 'si' || enCampoDelEncargado(e.target)) return;
      const accion = accionDeTecla(e, tecladoEfectivo(refAjustes.current));
      if (accion !== 'monedero1' && accion !== 'monedero2') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (hayReceptorMonedas()) anunciarAtajo(accion);
      else monedaAVentana(accion);
    };
    const alTeclear = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (document.documentElement.dataset.capturandoTecla === 'si') return;
      const v = refMostrada.current;
      // Nothing behind the blocked screen or before the settings are read can take a key.
      if (v === 'bloqueo' || (v === 'carga' && !refAjustes.current)) return;
      const teclado = tecladoEfectivo(refAjustes.current);

      if (hayDialogoAbierto()) return;

      if (e.key === 'Escape') {
        if (v === 'ajustes' || v === 'bar') {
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
        refCambiar.current(v === 'ajustes' || v === 'bar' ? 'cantarel' : 'ajustes');
        return;
      }
      if (v === 'cantarel') {
        e.preventDefault();
        if (accion === 'aceptar' && aceptarEnAviso()) return;
        anunciarAtajo(accion);
        return;
      }
      // The notice over the login screen (a file kept aside) closes with the accept key too,
      // when no control of the screen has the focus: a focused control takes its own key.
      if (v === 'entrar' && accion === 'aceptar' && !enControl(e.target) && aceptarEnAviso()) e.preventDefault();
    };
    window.addEventListener('keydown', alMoneda, true);
    window.addEventListener('keydown', alTeclear);
    return () => {
      window.removeEventListener('keydown', alMoneda, true);
      window.removeEventListener('keydown', alTeclear);
    };
  }, []);

  const conAjustes = ajustes !== null;
  useEffect(() => {
    if (conAjustes) teclasTomar();
  }, [conAjustes]);
}
