// What every fake's process shares: its command line, reading a request body, listening on
// 127.0.0.1, the JSON line that announces its ports (also written atomically to a file),
// dying with whoever started it, and the way a service port applies the scenario rules.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { binario, dormir, enviar, error } from './respuestas.mjs';

const CUERPO_MAXIMO = 32 * 1024 * 1024;

// Options of a fake: `--puerto-<nombre> N` for each named port (0: ephemeral), plus
// --archivo-puertos F, --salir-con-stdin and the fake's own `valores` (options with a value).
export function opcionesLeer(argv, { puertos, valores = {}, banderas = {} }) {
  const o = { puertos: {}, archivoPuertos: null, salirConStdin: false };
  for (const [nombre] of puertos) o.puertos[nombre] = 0;
  for (const [, clave] of Object.entries(valores)) o[clave] = null;
  for (const [, clave] of Object.entries(banderas)) o[clave] = false;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const valor = () => {
      if (i + 1 >= argv.length) throw new Error(`falta el valor de ${a}`);
      return argv[++i];
    };
    const puerto = puertos.find(([, opcion]) => opcion === a);
    if (puerto) o.puertos[puerto[0]] = Number(valor());
    else if (a in valores) o[valores[a]] = valor();
    else if (a in banderas) o[banderas[a]] = true;
    else if (a === '--archivo-puertos') o.archivoPuertos = path.resolve(valor());
    else if (a === '--salir-con-stdin') o.salirConStdin = true;
    else throw new Error(`opción desconocida: ${a}`);
  }
  return o;
}

export function leerCuerpo(req) {
  return new Promise((resolver, rechazar) => {
    const trozos = [];
    let total = 0;
    req.on('data', (t) => {
      total += t.length;
      if (total > CUERPO_MAXIMO) { rechazar(new Error('cuerpo demasiado grande')); req.destroy(); return; }
      trozos.push(t);
    });
    req.on('end', () => resolver(Buffer.concat(trozos)));
    req.on('error', rechazar);
  });
}

export function escuchar(servidor, puerto) {
  return new Promise((resolver, rechazar) => {
    servidor.once('error', rechazar);
    servidor.listen(puerto, '127.0.0.1', () => resolver(servidor.address().port));
  });
}

// Prints the announcement line (and writes it to the ports file, atomically), then stops the
// fake on SIGTERM, SIGINT or, with --salir-con-stdin, when its standard input closes.
export function anunciar(o, anuncio, parar) {
  if (o.archivoPuertos) {
    const temporal = `${o.archivoPuertos}.${process.pid}.tmp`;
    fs.writeFileSync(temporal, `${JSON.stringify(anuncio)}\n`);
    fs.renameSync(temporal, o.archivoPuertos);
  }
  process.stdout.write(`${JSON.stringify(anuncio)}\n`);
  process.on('SIGTERM', parar);
  process.on('SIGINT', parar);
  if (o.salirConStdin) {
    process.stdin.on('end', parar);
    process.stdin.on('close', parar);
    process.stdin.resume();
  }
}

// The stop of a fake: once, closes its servers (and their open connections), removes its
// temporary folder and ends the process. `antes` runs first (a fake's own clean-up).
export function paradaCrear(servidores, carpeta, antes = () => {}) {
  let parando = false;
  return () => {
    if (parando) return;
    parando = true;
    antes();
    for (const s of servidores) { s.close(); s.closeAllConnections && s.closeAllConnections(); }
    fs.rmSync(carpeta, { recursive: true, force: true });
    process.exit(0);
  };
}

// A rule's headers replace or join those of any reply; quitar_cabeceras removes some.
export function cabecerasCambiar(resp, regla) {
  const quitar = new Set([...(regla.quitar_cabeceras || []), ...Object.keys(regla.cabeceras || {})].map((n) => n.toLowerCase()));
  for (const n of Object.keys(resp.cabeceras)) if (quitar.has(n.toLowerCase())) delete resp.cabeceras[n];
  Object.assign(resp.cabeceras, regla.cabeceras || {});
}

// The Host header without its port, in lower case.
export function anfitrionDe(req) {
  return (req.headers.host || '').replace(/:\d+$/, '').toLowerCase();
}

// The request id a JSON body carries (its member "solicitud", a text), or null.
export function solicitudDe(cuerpo) {
  try {
    const valor = JSON.parse(cuerpo.toString('utf8'));
    return valor && typeof valor === 'object' && typeof valor.solicitud === 'string' ? valor.solicitud : null;
  } catch {
    return null;
  }
}

// A rule's chosen reply: its status (200 by default) and raw body, as JSON unless its headers
// say otherwise.
export function respuestaElegida(regla) {
  const cuerpo = regla.cuerpo_base64 !== undefined ? Buffer.from(regla.cuerpo_base64, 'base64')
    : Buffer.from(regla.cuerpo !== undefined ? regla.cuerpo : '', 'utf8');
  return binario(regla.estado !== undefined ? regla.estado : 200, 'application/json; charset=utf-8', cuerpo);
}

// A redirect to `lugar` with the rule's status (302 by default).
export function redireccionA(regla, lugar) {
  return binario(regla.estado !== undefined ? regla.estado : 302, 'text/plain; charset=utf-8', Buffer.alloc(0), { Location: lugar });
}

// A service port's handler: logs each request, takes the first rule that matches it (port,
// method, path, host, the body's request id), applies its delay and drop, asks `responder(req, url, cuerpo, regla)`
// for the reply (the service's effect happens there), drops or holds that reply when the
// rule says so, applies the rule's header changes and sends it with its delivery knobs.
export function servicioConReglas({ nombre, esquema, registro, escenarios, responder }) {
  return async (req, res) => {
    let entrada = null;
    try {
      const cuerpo = await leerCuerpo(req);
      const url = new URL(req.url, 'http://127.0.0.1');
      entrada = registro.anotar(esquema, req, cuerpo);
      const regla = escenarios.tomar(esquema, req.method, url.pathname, anfitrionDe(req), solicitudDe(cuerpo));
      entrada.regla = regla ? regla.id : null;
      if (regla && regla.retraso_ms) await dormir(regla.retraso_ms);
      if (regla && regla.soltar) { entrada.estado = 'soltada'; req.socket.destroy(); return; }
      const resp = await responder(req, url, cuerpo, regla);
      // The service has done its work (a coin counted, a favourite toggled): the client either
      // never hears of it or hears late.
      if (regla && regla.aplicar_y_soltar) { entrada.estado = 'soltada'; entrada.aplicada = true; req.socket.destroy(); return; }
      if (regla && regla.aplicar_y_tardar_ms) await dormir(regla.aplicar_y_tardar_ms);
      if (regla) cabecerasCambiar(resp, regla);
      entrada.estado = resp.estado;
      await enviar(req, res, resp, regla);
    } catch (e) {
      process.stderr.write(`${nombre}: ${e.stack || e}\n`);
      if (entrada) entrada.estado = 500;
      if (!res.headersSent) await enviar(req, res, error(500, 'Error interno del servidor de pruebas.'), null);
      else res.destroy();
    }
  };
}

// The control port's server over an object with `atender(req, url, cuerpo)`.
export function servidorControl(nombre, control) {
  return http.createServer(async (req, res) => {
    try {
      const cuerpo = await leerCuerpo(req);
      await enviar(req, res, await control.atender(req, new URL(req.url, 'http://127.0.0.1'), cuerpo), null);
    } catch (e) {
      process.stderr.write(`${nombre} (control): ${e.stack || e}\n`);
      if (!res.headersSent) await enviar(req, res, error(500, String(e)), null);
    }
  });
}

