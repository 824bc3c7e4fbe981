#!/usr/bin/env node
// A shared fake for a CTest fixture: "arrancar DIR" starts it in the background and writes
// DIR/puertos.json (the same JSON line the fake prints); "parar DIR" stops it; "revisar DIR"
// checks that its control port answers.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [orden, carpeta] = process.argv.slice(2);
if (!orden || !carpeta) {
  process.stderr.write('uso: fixtura.mjs arrancar|parar|revisar CARPETA\n');
  process.exit(2);
}
const archivo = path.join(path.resolve(carpeta), 'puertos.json');
const leer = () => JSON.parse(fs.readFileSync(archivo, 'utf8'));

if (orden === 'arrancar') {
  fs.mkdirSync(path.dirname(archivo), { recursive: true });
  fs.rmSync(archivo, { force: true });
  const programa = path.join(path.dirname(fileURLToPath(import.meta.url)), 'servidor_cuenta.mjs');
  const hijo = spawn(process.execPath, [programa, '--archivo-puertos', archivo], { detached: true, stdio: 'ignore' });
  hijo.unref();
  const fin = Date.now() + 20000;
  while (!fs.existsSync(archivo)) {
    if (Date.now() > fin) { process.stderr.write('la cuenta falsa no arrancó\n'); process.exit(1); }
    await new Promise((r) => setTimeout(r, 50));
  }
  process.stdout.write(fs.readFileSync(archivo, 'utf8'));
} else if (orden === 'parar') {
  if (fs.existsSync(archivo)) {
    try { process.kill(leer().pid, 'SIGTERM'); } catch { /* already gone */ }
    fs.rmSync(archivo, { force: true });
  }
} else if (orden === 'revisar') {
  const { control_base: base } = leer();
  http.get(`${base}/salud`, (res) => process.exit(res.statusCode === 200 ? 0 : 1)).on('error', () => process.exit(1));
} else {
  process.stderr.write(`orden desconocida: ${orden}\n`);
  process.exit(2);
}
