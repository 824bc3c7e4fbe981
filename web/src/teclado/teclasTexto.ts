import { useEffect } from 'react';
import { teclasTexto } from '../puente/cobro';
import { enAplicacion } from '../comun/plataforma';
import { falloAnotar, textoDeError } from '../comun/errores';
import { ATRIBUTO_CAMPO_INVITADO } from './atajo';

// The window takes every coin acceptor's key before the page sees it (src/app/monedas_guardadas.h).
// Two places keep the key for the operator instead: a text field of theirs with the focus, and
// the keys card while it waits for a key. The page tells the window whenever that changes.

export function enCampoDeTexto(objetivo: EventTarget | null): boolean {
  if (!(objetivo instanceof Element)) return false;
  if (objetivo.closest('input, textarea, select, [role=searchbox], [role=textbox]')) return true;
  const editable = objetivo.closest('[contenteditable]');
  return !!editable && editable.getAttribute('contenteditable') !== 'false';
}

// The operator types there: a coin key stays a letter. In a guest's field (the jukebox's
// searches) it is always a coin.
export const enCampoDelEncargado = (objetivo: EventTarget | null): boolean =>
  enCampoDeTexto(objetivo) && !(objetivo as Element).closest(`[${ATRIBUTO_CAMPO_INVITADO}]`);

// The keys card waits for a key (it sets the mark on the root element).
export const capturandoTecla = (): boolean => document.documentElement.dataset.capturandoTecla === 'si';

export const teclasSonTexto = (): boolean => capturandoTecla() || enCampoDelEncargado(document.activeElement);

// For as long as the page lives: the window hears of every change, and of the state at first
// (a page loaded anew starts with the keys as coins in the window's eyes).
export function usarTeclasTexto(): void {
  useEffect(() => {
    if (!enAplicacion()) return;
    let dicho: boolean | null = null;
    const revisar = () => {
      const ahora = teclasSonTexto();
      if (ahora === dicho) return;
      dicho = ahora;
      teclasTexto(ahora).catch((e: unknown) => falloAnotar(textoDeError(e)));
    };
    revisar();
    // focusout comes before the next focusin: the state is read once the focus has landed.
    const alFoco = () => queueMicrotask(revisar);
    document.addEventListener('focusin', alFoco, true);
    document.addEventListener('focusout', alFoco, true);
    const captura = new MutationObserver(revisar);
    captura.observe(document.documentElement, { attributes: true, attributeFilter: ['data-capturando-tecla'] });
    return () => {
      document.removeEventListener('focusin', alFoco, true);
      document.removeEventListener('focusout', alFoco, true);
      captura.disconnect();
    };
  }, []);
}
