#!/usr/bin/env node
// Fake update server for tests: the version request and the package downloads of the
// program's update host, on one https port of 127.0.0.1 with a certificate for that real host
// name (a CA made at start), and a control port. Clients keep the real addresses and reach it
// through a CONNECT_TO route, which the announcement gives, with the Ed25519 public key its
// records are signed with (made at start too). Prints one JSON line with its ports. See
// README.md beside this file.
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import {
  anunciar, escuchar, opcionesLeer, paradaCrear, redireccionA, respuestaElegida, servicioConReglas, servidorControl,
} from './comun/servidor.mjs';
import { certificadosCrear } from './comun/certificado.mjs';
import { Escenarios } from './comun/escenarios.mjs';
import { Registro } from './comun/registro.mjs';
import { archivo, binario, error, json } from './comun/respuestas.mjs';
import { ANFITRION, CONTEXTO, Modelo, PREFIJO, claveNueva } from './actualizaciones/modelo.mjs';
import { ControlConModelo } from './comun/control.mjs';

const TIPO_PAQUETE = 'application/octet-stream';

// The package knob: {sobra: n} appends n bytes, {falta: n} drops the last n, {alterar: true}
// flips one byte in the middle (a wrong digest at the right size).
function validar(regla) {
  if (regla.paquete !== undefined) {
    const p = regla.paquete;
    const entero = (v) => v === undefined || (Number.isInteger(v) && v >= 0);
    if (!p || typeof p !== 'object' || !entero(p.sobra) || !entero(p.falta)) {
      throw new Error('paquete es {sobra?, falta?, alterar?}');
    }
  }
}

function paqueteCambiado(ruta, cambio) {
  let b = fs.readFileSync(ruta);
  if (cambio.falta) b = b.subarray(0, Math.max(0, b.length - cambio.falta));
  if (cambio.sobra) b = Buffer.concat([b, Buffer.alloc(cambio.sobra, 0x5a)]);
  if (cambio.alterar && b.length > 0) {
    b = Buffer.from(b);
    b[b.length >> 1] ^= 0xff;
  }
  return b;
}

async function principal() {
  const o = opcionesLeer(process.argv.slice(2), { puertos: [['https', '--puerto-https'], ['control', '--puerto-control']] });
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'ruk-actualizaciones-falsas-'));
  const cert = certificadosCrear(path.join(carpeta, 'certificados'), [`DNS:${ANFITRION}`]);
  const clave = claveNueva();
  const modelo = new Modelo(path.join(carpeta, 'paquetes'), clave);
  const registro = new Registro();
  const escenarios = new Escenarios({ acciones: ['paquete'], validar });
  const servidores = [];
  const parar = paradaCrear(servidores, carpeta);
  const control = new ControlConModelo({ modelo, escenarios, registro, parar }, { 'POST /oferta': (d) => modelo.fijar(d) });

  // A rule's status without a body of its own keeps the service's body (a 302 or 206 that
  // still carries the record or the package).
  const conEstadoPropio = (regla) => regla && regla.estado !== undefined && regla.cuerpo === undefined
    && regla.cuerpo_base64 === undefined;

  function responder(req, url, regla) {
    if (regla && regla.redirigir !== undefined) {
      const destino = regla.destino !== undefined ? regla.destino : req.url;
      return redireccionA(regla, { misma: `https://${ANFITRION}${destino}`, otro: `https://otro.example${destino}`,
        http: `http://${ANFITRION}${destino}` }[regla.redirigir] || regla.redirigir);
    }
    if (regla && (regla.cuerpo !== undefined || regla.cuerpo_base64 !== undefined)) return respuestaElegida(regla);
    const estado = conEstadoPropio(regla) ? regla.estado : 200;
    if (url.pathname === '/api/cantarel/version') {
      if (req.method !== 'GET') return error(405, 'Método no permitido');
      const p = url.searchParams;
      if (p.get('plataforma') !== 'linux' || p.get('arquitectura') !== 'x86_64') {
        return error(400, 'plataforma o arquitectura desconocida');
      }
      return json(estado, modelo.registro);
    }
    if (url.pathname.startsWith(PREFIJO)) {
      const paquete = modelo.paquete(decodeURIComponent(url.pathname.slice(PREFIJO.length)));
      if (!paquete) return error(404, 'No existe ese paquete.');
      if (regla && regla.paquete) return binario(estado, TIPO_PAQUETE, paqueteCambiado(paquete.archivo, regla.paquete));
      return archivo(estado, TIPO_PAQUETE, paquete.archivo);
    }
    return error(404, 'No existe.');
  }

  const seguro = https.createServer({ key: cert.clave, cert: cert.certificado }, servicioConReglas({
    nombre: 'actualizaciones falsas', esquema: 'https', registro, escenarios,
    responder: (req, url, _cuerpo, regla) => responder(req, url, regla),
  }));
  seguro.on('connection', (sock) => { if (escenarios.soltarConexion('https')) sock.destroy(); });
  seguro.keepAliveTimeout = 2000;
  servidores.push(seguro);
  const controlServidor = servidorControl('actualizaciones falsas', control);
  servidores.push(controlServidor);

  const puertos = {
    https: await escuchar(seguro, o.puertos.https),
    control: await escuchar(controlServidor, o.puertos.control),
  };
  anunciar(o, {
    https: puertos.https,
    control: puertos.control,
    ca: cert.ca,
    control_base: `http://127.0.0.1:${puertos.control}`,
    anfitrion: ANFITRION,
    conectar_a: [`${ANFITRION}:443:127.0.0.1:${puertos.https}`],
    clave_publica: clave.publica,
    contexto: CONTEXTO,
    pid: process.pid,
  }, parar);
}

principal().catch((e) => {
  process.stderr.write(`actualizaciones falsas: ${e.message}\n`);
  process.exit(1);
});
