#!/usr/bin/env node
// Fake account server for tests and trials: the service on 127.0.0.1 over http and https
// (a certificate made at start), and a control port. Prints one JSON line with its ports.
// See README.md beside this file.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { WebSocketServer } from 'ws';
import { Api } from './cuenta/api.mjs';
import { certificadosCrear } from './cuenta/certificado.mjs';
import { Control } from './cuenta/control.mjs';
import { Escenarios } from './cuenta/escenarios.mjs';
import { AlmacenMedios } from './cuenta/medios.mjs';
import { Modelo } from './cuenta/modelo.mjs';
import { paginaResponder } from './cuenta/pagina.mjs';
import { pedidosWebAtender } from './cuenta/pedidos_web.mjs';
import { Registro } from './cuenta/registro.mjs';
import { binario, dormir, enviar, error } from './cuenta/respuestas.mjs';
import { Videollamadas } from './cuenta/videollamadas.mjs';

const CUERPO_MAXIMO = 32 * 1024 * 1024;

function opciones(argv) {
  const o = { puerto: 0, puertoHttps: 0, puertoControl: 0, pagina: null, archivoPuertos: null, salirConStdin: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const valor = () => {
      if (i + 1 >= argv.length) throw new Error(`falta el valor de ${a}`);
      return argv[++i];
    };
    if (a === '--puerto') o.puerto = Number(valor());
    else if (a === '--puerto-https') o.puertoHttps = Number(valor());
    else if (a === '--puerto-control') o.puertoControl = Number(valor());
    else if (a === '--pagina') o.pagina = path.resolve(valor());
    else if (a === '--archivo-puertos') o.archivoPuertos = path.resolve(valor());
    else if (a === '--salir-con-stdin') o.salirConStdin = true;
    else throw new Error(`opción desconocida: ${a}`);
  }
  return o;
}

function leerCuerpo(req) {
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

function escuchar(servidor, puerto) {
  return new Promise((resolver, rechazar) => {
    servidor.once('error', rechazar);
    servidor.listen(puerto, '127.0.0.1', () => resolver(servidor.address().port));
  });
}

async function principal() {
  const o = opciones(process.argv.slice(2));
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'ruk-cuenta-falsa-'));
  const medios = path.join(carpeta, 'medios');
  fs.mkdirSync(medios);
  const cert = certificadosCrear(path.join(carpeta, 'certificados'));

  const modelo = new Modelo();
  const almacen = new AlmacenMedios(medios);
  const registro = new Registro();
  const escenarios = new Escenarios();
  const api = new Api(modelo, almacen);
  const videollamadas = new Videollamadas(modelo);
  const servidores = [];
  let parando = false;
  const parar = () => {
    if (parando) return;
    parando = true;
    videollamadas.reiniciar();
    for (const s of servidores) { s.close(); s.closeAllConnections && s.closeAllConnections(); }
    fs.rmSync(carpeta, { recursive: true, force: true });
    process.exit(0);
  };
  const control = new Control({ modelo, escenarios, registro, videollamadas, almacen, parar });

  function redireccion(req, regla, esquema) {
    const destino = regla.destino !== undefined ? regla.destino : req.url;
    const anfitrion = req.headers.host || `127.0.0.1:${modelo.puertos[esquema]}`;
    let lugar;
    if (regla.redirigir === 'misma') lugar = `${esquema}://${anfitrion}${destino}`;
    else if (regla.redirigir === 'otro') {
      const puerto = anfitrion.replace(/^.*:/, '');
      const otro = anfitrion.startsWith('localhost') ? '127.0.0.1' : 'localhost';
      lugar = `${esquema}://${otro}:${puerto}${destino}`;
    } else if (regla.redirigir === 'http') lugar = `http://127.0.0.1:${modelo.puertos.http}${destino}`;
    else lugar = regla.redirigir;
    return binario(regla.estado !== undefined ? regla.estado : 302, 'text/plain; charset=utf-8', Buffer.alloc(0), { Location: lugar });
  }

  function cruda(regla) {
    const cuerpo = regla.cuerpo_base64 !== undefined ? Buffer.from(regla.cuerpo_base64, 'base64')
      : Buffer.from(regla.cuerpo !== undefined ? regla.cuerpo : '', 'utf8');
    return binario(regla.estado !== undefined ? regla.estado : 200, 'application/json; charset=utf-8', cuerpo);
  }

  // A rule's headers replace or join those of any reply; quitar_cabeceras removes some.
  function cabecerasCambiar(resp, regla) {
    const quitar = new Set([...(regla.quitar_cabeceras || []), ...Object.keys(regla.cabeceras || {})].map((n) => n.toLowerCase()));
    for (const n of Object.keys(resp.cabeceras)) if (quitar.has(n.toLowerCase())) delete resp.cabeceras[n];
    Object.assign(resp.cabeceras, regla.cabeceras || {});
  }

  function servicio(esquema) {
    return async (req, res) => {
      let entrada = null;
      try {
        const cuerpo = await leerCuerpo(req);
        const url = new URL(req.url, 'http://127.0.0.1');
        entrada = registro.anotar(esquema, req, cuerpo);
        const regla = escenarios.tomar(esquema, req.method, url.pathname);
        entrada.regla = regla ? regla.id : null;
        if (regla && regla.retraso_ms) await dormir(regla.retraso_ms);
        if (regla && regla.soltar) { entrada.estado = 'soltada'; req.socket.destroy(); return; }
        const base = `${esquema}://${req.headers.host || `127.0.0.1:${modelo.puertos[esquema]}`}`;
        let resp;
        if (regla && regla.redirigir !== undefined) resp = redireccion(req, regla, esquema);
        else if (regla && (regla.estado !== undefined || regla.cuerpo !== undefined || regla.cuerpo_base64 !== undefined)) resp = cruda(regla);
        else if (url.pathname === '/api/cantarel/vc' || url.pathname.startsWith('/api/cantarel/vc/')) resp = await videollamadas.atender(req, url, cuerpo, base);
        else if (/^\/(pedir|tv)\//.test(url.pathname)) resp = pedidosWebAtender(modelo, req, url, cuerpo);
        else if (o.pagina && !url.pathname.startsWith('/api/') && url.pathname !== '/player/media' && !url.pathname.startsWith('/portadas/')) resp = paginaResponder(o.pagina, url.pathname);
        else resp = await api.atender(req, url, cuerpo, base);
        if (regla) cabecerasCambiar(resp, regla);
        entrada.estado = resp.estado;
        await enviar(req, res, resp, regla);
      } catch (e) {
        process.stderr.write(`cuenta falsa: ${e.stack || e}\n`);
        if (entrada) entrada.estado = 500;
        if (!res.headersSent) await enviar(req, res, error(500, 'Error interno del servidor de pruebas.'), null);
        else res.destroy();
      }
    };
  }

  const wss = new WebSocketServer({ noServer: true });
  function mejora(esquema) {
    return (req, socket, cabeza) => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const entrada = registro.anotar(esquema, req, Buffer.alloc(0));
      const regla = escenarios.tomar(esquema, req.method, url.pathname);
      entrada.regla = regla ? regla.id : null;
      if (url.pathname !== '/senal' || (regla && regla.soltar)) { socket.destroy(); return; }
      if (regla && regla.estado !== undefined) {
        socket.end(`HTTP/1.1 ${regla.estado} Rechazado\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
        return;
      }
      entrada.estado = 101;
      wss.handleUpgrade(req, socket, cabeza, (ws) => videollamadas.conexion(ws));
    };
  }

  const plano = http.createServer(servicio('http'));
  const seguro = https.createServer({ key: cert.clave, cert: cert.certificado }, servicio('https'));
  for (const [s, esquema] of [[plano, 'http'], [seguro, 'https']]) {
    s.on('connection', (sock) => { if (escenarios.soltarConexion(esquema)) sock.destroy(); });
    s.on('upgrade', mejora(esquema));
    s.keepAliveTimeout = 2000;
    servidores.push(s);
  }
  const controlServidor = http.createServer(async (req, res) => {
    try {
      const cuerpo = await leerCuerpo(req);
      await enviar(req, res, await control.atender(req, new URL(req.url, 'http://127.0.0.1'), cuerpo), null);
    } catch (e) {
      process.stderr.write(`cuenta falsa (control): ${e.stack || e}\n`);
      if (!res.headersSent) await enviar(req, res, error(500, String(e)), null);
    }
  });
  servidores.push(controlServidor);

  modelo.puertos.http = await escuchar(plano, o.puerto);
  modelo.puertos.https = await escuchar(seguro, o.puertoHttps);
  modelo.puertos.control = await escuchar(controlServidor, o.puertoControl);

  const anuncio = {
    http: modelo.puertos.http,
    https: modelo.puertos.https,
    control: modelo.puertos.control,
    ca: cert.ca,
    base: `http://127.0.0.1:${modelo.puertos.http}`,
    base_https: `https://127.0.0.1:${modelo.puertos.https}`,
    control_base: `http://127.0.0.1:${modelo.puertos.control}`,
    pid: process.pid,
  };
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

principal().catch((e) => {
  process.stderr.write(`cuenta falsa: ${e.message}\n`);
  process.exit(1);
});
