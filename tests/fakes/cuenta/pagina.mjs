// Serves a built page (web/dist) so that a plain browser can use the video-call screens
// against the fake on one origin: files by path, index.html for everything else.
import fs from 'node:fs';
import path from 'node:path';
import { binario, html } from '../comun/respuestas.mjs';

const TIPOS = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json; charset=utf-8', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif',
  '.ico': 'image/x-icon', '.woff': 'font/woff', '.woff2': 'font/woff2', '.txt': 'text/plain; charset=utf-8',
};

export function paginaResponder(carpeta, ruta) {
  let relativa;
  try {
    relativa = decodeURIComponent(ruta);
  } catch {
    return html(400, 'Bad Request');
  }
  const completa = path.resolve(carpeta, `.${relativa}`);
  let archivo = path.join(carpeta, 'index.html');
  if (completa.startsWith(carpeta + path.sep) && fs.existsSync(completa) && fs.statSync(completa).isFile()) archivo = completa;
  if (!fs.existsSync(archivo)) return html(404, 'Not Found');
  const tipo = TIPOS[path.extname(archivo).toLowerCase()] || 'application/octet-stream';
  const r = binario(200, tipo, fs.readFileSync(archivo), { 'Cache-Control': 'no-store' });
  r.comprimible = tipo.startsWith('text/') || tipo.startsWith('application/json');
  return r;
}
