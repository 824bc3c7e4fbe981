import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { accionDeTecla, tecladoEfectivo } from '../teclado/teclas';
import { aceptarEnAviso, anunciarAtajo } from '../teclado/atajo';
import { capturandoTecla, enCampoDeTexto, enCampoDelEncargado, usarTeclasTexto } from '../teclado/teclasTexto';
import { hayDialogoAbierto } from '../comun/usarDialogo';
import { monedaGuardar } from '../puente/cobro';
import { enAplicacion } from '../comun/plataforma';
import { falloAnotar, textoDeError } from '../comun/errores';

export type Vista = 'cantarel' | 'ajustes' | 'bar';

// The screen really shown, which is not always the view: the blocked screen, the loading screen
// and the login screen stand in for the jukebox (the first two for every view).
export type PantallaMostrada = Vista | 'bloqueo' | 'carga' | 'entrar';

// A key aimed at a control of the screen rather than at the page as a whole.
const enControl = (objetivo: EventTarget | null) =>
  objetivo instanceof Element && objetivo !== document.body && objetivo !== document.documentElement;

// Keys that work everywhere. Listening in the bubbling phase lets dialogs, the idle screen and
// the keys card, which listen while capturing, see a key first and stop it. Coin keys never get
// here, nor their repeats: the window takes them before the page (src/app/monedas_guardadas.h),
// except where the page told it they are text (usarTeclasTexto). One that comes all the same
// (the focus left a text field just before) is handed back to the window, which counts it as
// the press it let through, once.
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
      if (e.defaultPrevented || !refAjustes.current || capturandoTecla() || enCampoDelEncargado(e.target)) return;
      const accion = accionDeTecla(e, tecladoEfectivo(refAjustes.current));
      if (accion !== 'monedero1' && accion !== 'monedero2') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (enAplicacion()) monedaGuardar(accion === 'monedero1' ? 1 : 2).catch((err: unknown) => falloAnotar(textoDeError(err)));
    };
    const alTeclear = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (capturandoTecla()) return;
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

  usarTeclasTexto();
}
