// Test-only page (built only into the end-to-end test program): every key the real web view
// gets, as it names it, for tests/e2e/test_nombres_teclas.py, which compares those names with
// the window's own (src/shell/teclas_ventana.cpp). Each key is stopped here, so none moves
// the focus, scrolls or opens a menu between two presses. The bridge is there for the test to
// give the coin acceptors their keys.
import '../../shell';
import { combinacionTecla } from '../../teclado/teclas';

interface TeclaLeida {
  code: string;
  key: string;
  combinacion: string | null;
}

declare global {
  interface Window {
    __teclas?: { tomar: () => TeclaLeida[] };
  }
}

const leidas: TeclaLeida[] = [];

// Capture on the window: it runs before anything in the document can stop the key.
window.addEventListener(
  'keydown',
  (e) => {
    leidas.push({ code: e.code, key: e.key, combinacion: combinacionTecla(e) });
    e.preventDefault();
    e.stopPropagation();
  },
  true,
);
window.addEventListener('keyup', (e) => e.preventDefault(), true);

// The keys read since the last call.
window.__teclas = { tomar: () => leidas.splice(0) };
