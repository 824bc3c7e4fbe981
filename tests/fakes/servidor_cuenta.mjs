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
import {
  anunciar, escuchar, opcionesLeer, paradaCrear, redireccionA, respuestaElegida, servicioConReglas, servidorControl,
} from './comun/servidor.mjs';
import { Api } from './cuenta/api.mjs';
import { certificadosCrear } from './comun/certificado.mjs';
import { Control } from './cuenta/control.mjs';
import { Escenarios } from './comun/escenarios.mjs';
import { AlmacenMedios } from './cuenta/medios.mjs';
import { Modelo } from './cuenta/modelo.mjs';
import { paginaResponder } from './cuenta/pagina.mjs';
import { pedidosWebAtender } from './cuenta/pedidos_web.mjs';
import { Registro } from './comun/registro.mjs';
import { Videollamadas } from './cuenta/videollamadas.mjs';

async function principal() {
  const o = opcionesLeer(process.argv.slice(2), {
    puertos: [['http', '--puerto'], ['https', '--puerto-https'], ['control', '--puerto-control']],
    valores: { '--pagina': 'pagina' },
    banderas: { '--solicitudes-v4': 'solicitudesV4' },
  });
  if (o.pagina) o.pagina = path.resolve(o.pagina);
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'ruk-cuenta-falsa-'));
  const medios = path.join(carpeta, 'medios');
  fs.mkdirSync(medios);
  // Besides loopback, a public-looking name that tests route here (CONNECT_TO), so a client
  // that upgrades http to https for public hosts can be seen doing it.
  const cert = certificadosCrear(path.join(carpeta, 'certificados'),
    ['IP:127.0.0.1', 'DNS:localhost', 'DNS:cuenta.ondal.example']);

  const modelo = new Modelo();
  const almacen = new AlmacenMedios(medios);
  const registro = new Registro();
  const escenarios = new Escenarios();
  const api = new Api(modelo, almacen, { solicitudesV4: o.solicitudesV4 });
  const videollamadas = new Videollamadas(modelo);
  const servidores = [];
  const parar = paradaCrear(servidores, carpeta, () => videollamadas.reiniciar());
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
    return redireccionA(regla, lugar);
  }

  function servicio(esquema) {
    return servicioConReglas({
      nombre: 'cuenta falsa', esquema, registro, escenarios,
      responder: (req, url, cuerpo, regla) => {
        const base = `${esquema}://${req.headers.host || `127.0.0.1:${modelo.puertos[esquema]}`}`;
        if (regla && regla.redirigir !== undefined) return redireccion(req, regla, esquema);
        if (regla && (regla.estado !== undefined || regla.cuerpo !== undefined || regla.cuerpo_base64 !== undefined)) return respuestaElegida(regla);
        if (url.pathname === '/api/cantarel/vc' || url.pathname.startsWith('/api/cantarel/vc/')) return videollamadas.atender(req, url, cuerpo, base);
        if (/^\/(pedir|tv)\//.test(url.pathname)) return pedidosWebAtender(modelo, req, url, cuerpo);
        if (o.pagina && !url.pathname.startsWith('/api/') && url.pathname !== '/player/media' && !url.pathname.startsWith('/portadas/')) return paginaResponder(o.pagina, url.pathname);
        return api.atender(req, url, cuerpo, base);
      },
    });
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
  const controlServidor = servidorControl('cuenta falsa', control);
  servidores.push(controlServidor);

  modelo.puertos.http = await escuchar(plano, o.puertos.http);
  modelo.puertos.https = await escuchar(seguro, o.puertos.https);
  modelo.puertos.control = await escuchar(controlServidor, o.puertos.control);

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
  anunciar(o, anuncio, parar);
}

principal().catch((e) => {
  process.stderr.write(`cuenta falsa: ${e.message}\n`);
  process.exit(1);
});
