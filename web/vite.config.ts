import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The page is served from the program's own scheme, so paths are absolute from its root.
// RUK_WEB_ENTRADA builds another entry page instead (the call screens on their own,
// videollamadas.html, which the browser tests serve from the fake account server).
const entrada = process.env.RUK_WEB_ENTRADA;

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: process.env.RUK_WEB_OUT || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    ...(entrada ? { rollupOptions: { input: entrada } } : {}),
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/pruebas/preparar.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'eslint/**/*.test.js'],
  },
});
