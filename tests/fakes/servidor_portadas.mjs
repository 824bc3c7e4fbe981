#!/usr/bin/env node
// Fake cover services for tests: Wikidata, Wikimedia Commons and its file host, MusicBrainz,
// the Cover Art Archive and the Internet Archive, all on one https port of 127.0.0.1 with a
// certificate for their real host names (a CA made at start), one http port, and a control
// port. Clients keep the real addresses and reach the fake through CONNECT_TO routes, which
// the announcement lists. Prints one JSON line with its ports. See README.md beside this file.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import {
  anfitrionDe, anunciar, escuchar, opcionesLeer, paradaCrear, redireccionA, respuestaElegida, servicioConReglas,
  servidorControl,
} from './comun/servidor.mjs';
import { certificadosCrear } from './comun/certificado.mjs';
import { Escenarios } from './comun/escenarios.mjs';
import { Registro } from './comun/registro.mjs';
import { binario, json } from './comun/respuestas.mjs';
import { ALMACEN_ARCHIVE, NOMBRES_CERTIFICADO, OTRO, SERVICIOS, rutasConexion } from './portadas/anfitriones.mjs';
import { Api } from './portadas/api.mjs';
import { ControlPortadas } from './portadas/control.mjs';
import { FORMATOS, imagen, TIPOS } from './portadas/imagenes.mjs';
import { Modelo } from './portadas/modelo.mjs';

// Knobs of this fake besides the shared ones: an image of a chosen format and size, and a
// JSON body of an exact size.
function validar(regla) {
  if (regla.imagen !== undefined) {
    const i = regla.imagen;
    if (!i || !FORMATOS.includes(i.formato)) throw new Error(`imagen es {formato: ${FORMATOS.join('|')}, bytes?}`);
    if (i.bytes !== undefined && !(Number.isInteger(i.bytes) && i.bytes >= 0)) throw new Error('imagen.bytes debe ser un entero >= 0');
  }
  if (regla.json_bytes !== undefined && !(Number.isInteger(regla.json_bytes) && regla.json_bytes >= 12)) {
    throw new Error('json_bytes debe ser un entero >= 12');
  }
}

// A JSON object of exactly `n` bytes: {"relleno":"aaa…"}.
function jsonDeTamano(n) {
  return Buffer.from(`{"relleno":"${'a'.repeat(n - 14)}"}`, 'utf8');
}

async function principal() {
  const o = opcionesLeer(process.argv.slice(2), {
    puertos: [['https', '--puerto-https'], ['http', '--puerto'], ['control', '--puerto-control']],
  });
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'ruk-portadas-falsas-'));
  const cert = certificadosCrear(path.join(carpeta, 'certificados'), NOMBRES_CERTIFICADO);

  const modelo = new Modelo();
  const registro = new Registro();
  const escenarios = new Escenarios({ acciones: ['imagen', 'json_bytes'], redirecciones: ['permitido'], validar });
  const api = new Api(modelo);
  const puertos = {};
  const servidores = [];
  const parar = paradaCrear(servidores, carpeta);
  const control = new ControlPortadas({ modelo, escenarios, registro, parar });

  // "misma": the same host; "permitido": the archive's storage server; "otro": a host no
  // rule allows; "http": the same host over plain http; or an absolute address.
  function redireccion(req, regla, esquema) {
    const destino = regla.destino !== undefined ? regla.destino : req.url;
    const anfitrion = anfitrionDe(req);
    return redireccionA(regla, {
      misma: `${esquema}://${anfitrion}${destino}`,
      permitido: `https://${ALMACEN_ARCHIVE}${destino}`,
      otro: `https://${OTRO}${destino}`,
      http: `http://${anfitrion}${destino}`,
    }[regla.redirigir] || regla.redirigir);
  }

  function elegida(regla) {
    const estado = regla.estado !== undefined ? regla.estado : 200;
    if (regla.imagen) return binario(estado, TIPOS[regla.imagen.formato], imagen(regla.imagen.formato, 'regla', regla.imagen.bytes));
    if (regla.json_bytes !== undefined) return { ...json(estado, null), cuerpo: jsonDeTamano(regla.json_bytes) };
    return respuestaElegida(regla);
  }

  function servicio(esquema) {
    return servicioConReglas({
      nombre: 'portadas falsas', esquema, registro, escenarios,
      responder: (req, url, cuerpo, regla) => {
        if (regla && regla.redirigir !== undefined) return redireccion(req, regla, esquema);
        if (regla && ['estado', 'cuerpo', 'cuerpo_base64', 'imagen', 'json_bytes'].some((k) => regla[k] !== undefined)) return elegida(regla);
        return api.atender(req, url, `${esquema}://${anfitrionDe(req)}`);
      },
    });
  }

  const seguro = https.createServer({ key: cert.clave, cert: cert.certificado }, servicio('https'));
  const plano = http.createServer(servicio('http'));
  for (const [s, esquema] of [[seguro, 'https'], [plano, 'http']]) {
    s.on('connection', (sock) => { if (escenarios.soltarConexion(esquema)) sock.destroy(); });
    s.keepAliveTimeout = 2000;
    servidores.push(s);
  }
  const controlServidor = servidorControl('portadas falsas', control);
  servidores.push(controlServidor);

  puertos.https = await escuchar(seguro, o.puertos.https);
  puertos.http = await escuchar(plano, o.puertos.http);
  puertos.control = await escuchar(controlServidor, o.puertos.control);

  anunciar(o, {
    https: puertos.https,
    http: puertos.http,
    control: puertos.control,
    ca: cert.ca,
    control_base: `http://127.0.0.1:${puertos.control}`,
    anfitriones: SERVICIOS,
    conectar_a: rutasConexion(puertos.https, puertos.http),
    pid: process.pid,
  }, parar);
}

principal().catch((e) => {
  process.stderr.write(`portadas falsas: ${e.message}\n`);
  process.exit(1);
});
