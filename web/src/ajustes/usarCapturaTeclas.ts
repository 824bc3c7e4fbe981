import { useCallback, useEffect, useRef, useState } from 'react';

// While capturing, every key is ours first and goes nowhere else: the page's shortcuts stand
// still (data-capturando-tecla), Escape ends the capture and any other key goes to alTeclear.
// When the capture ends the focus goes back at once to the control named with the returned
// function, also while the key it took is being saved: that control stays focusable meanwhile
// (comun/ocupado.ts).
export function usarCapturaTeclas(capturando: boolean, alTeclear: (e: KeyboardEvent) => void, alSalir: () => void) {
  const regresarFoco = useRef<HTMLElement | null>(null);
  const manejadores = useRef({ alTeclear, alSalir });
  manejadores.current = { alTeclear, alSalir };
  const focoPendiente = useRef(false);
  const [devolverFoco, setDevolverFoco] = useState(0);

  useEffect(() => {
    if (!capturando) return;
    const raiz = document.documentElement;
    raiz.dataset.capturandoTecla = 'si';
    const escuchar = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.key === 'Escape') manejadores.current.alSalir();
      else manejadores.current.alTeclear(e);
    };
    window.addEventListener('keydown', escuchar, true);
    return () => {
      window.removeEventListener('keydown', escuchar, true);
      delete raiz.dataset.capturandoTecla;
      focoPendiente.current = true;
      setDevolverFoco((n) => n + 1);
    };
  }, [capturando]);

  useEffect(() => {
    if (!focoPendiente.current || capturando) return;
    focoPendiente.current = false;
    const foco = regresarFoco.current;
    if (foco && foco.isConnected) foco.focus();
  }, [devolverFoco, capturando]);

  return useCallback((control: HTMLElement) => {
    regresarFoco.current = control;
  }, []);
}
