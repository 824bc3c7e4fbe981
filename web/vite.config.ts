import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import react from '@vitejs/plugin-react';

// Test-only pages, built only into the end-to-end test program (never the shipped page).
const PAGINAS_PRUEBA = {
  reproductor: 'pruebas-e2e/reproductor.html',
  cdg: 'pruebas-e2e/cdg.html',
  // Every key as the real web view names it, against the window's names.
  teclas: 'pruebas-e2e/teclas.html',
  // The call screens alone, for Chromium served from the fake account server.
  videollamadas: 'pruebas-e2e/videollamadas.html',
};

// The main page's stylesheets load without holding the first paint: WebKit paints nothing while a
// sheet in the head is pending, and index.html carries the loading screen's own rules. Each one's
// media turns to "all" once it has loaded or failed; the page renders nothing else before that
// (`hojasCargadas` in src/app/montaje.tsx, same attribute).
const MARCA_HOJA = 'data-hoja-pagina';
function hojasSinBloqueo(): Plugin {
  return {
    name: 'hojas-sin-bloqueo',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (html, { path }) =>
        path !== '/index.html'
          ? html
          : html.replace(
              /<link rel="stylesheet"/g,
              `<link ${MARCA_HOJA} media="print" onload="this.media='all'" onerror="this.media='all'" rel="stylesheet"`,
            ),
    },
  };
}

// The page is served from the program's own scheme, so paths are absolute from its root.
export default defineConfig({
  plugins: [react(), hojasSinBloqueo()],
  base: '/',
  build: {
    outDir: process.env.RUK_WEB_OUT || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    ...(process.env.RUK_WEB_PRUEBAS
      ? { rolldownOptions: { input: { index: 'index.html', ...PAGINAS_PRUEBA } } }
      : {}),
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/pruebas/preparar.ts'],
    // A limit for a hung test, not a measure: big lists take seconds on a loaded machine.
    testTimeout: 30_000,
    include: ['src/**/*.test.{ts,tsx}', 'eslint/**/*.test.js'],
  },
});
