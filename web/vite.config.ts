import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Test-only pages, built only into the end-to-end test program (never the shipped page).
const PAGINAS_PRUEBA = {
  reproductor: 'pruebas-e2e/reproductor.html',
  cdg: 'pruebas-e2e/cdg.html',
  // The call screens alone, for Chromium served from the fake account server.
  videollamadas: 'pruebas-e2e/videollamadas.html',
};

// The page is served from the program's own scheme, so paths are absolute from its root.
export default defineConfig({
  plugins: [react()],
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
