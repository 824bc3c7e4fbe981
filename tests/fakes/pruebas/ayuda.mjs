// Starts a private fake for a test file and speaks plain HTTP to it (no automatic
// decompression, redirects or retries: the test sees exactly what the fake sent).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

const AQUI = path.dirname(fileURLToPath(import.meta.url));
export const PROGRAMA = path.join(AQUI, '..', 'servidor_cuenta.mjs');
export const PROGRAMA_PORTADAS = path.join(AQUI, '..', 'servidor_portadas.mjs');
export const PROGRAMA_ACTUALIZACIONES = path.join(AQUI, '..', 'servidor_actualizaciones.mjs');

export async function arrancar(args = [], programa = PROGRAMA) {
  const proceso = spawn(process.execPath, [programa, '--salir-con-stdin', ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  const linea = await new Promise((resolver, rechazar) => {
    let texto = '';
    proceso.stdout.on('data', (t) => {
      texto += t;
      const i = texto.indexOf('\n');
      if (i >= 0) resolver(texto.slice(0, i));
    });
    proceso.on('exit', (c) => rechazar(new Error(`el servidor falso terminó con ${c}`)));
  });
  const info = JSON.parse(linea);
  const ca = fs.readFileSync(info.ca);
  return {
    info,
    proceso,
    ca,
    parar: () => new Promise((r) => { proceso.once('exit', r); proceso.stdin.end(); }),
    control: async (metodo, ruta, cuerpo) => {
      const r = await pedir({ metodo, url: info.control_base + ruta, cuerpo });
      if (r.estado !== 200) throw new Error(`control ${metodo} ${ruta}: ${r.estado} ${r.texto}`);
      return r.json;
    },
  };
}

// One request. `cuerpo` may be an object (sent as JSON), a text or a Buffer. `via`, a
// loopback port, is where the connection really goes (the address keeps its host for the
// Host header, SNI and the certificate check), as CONNECT_TO does for the program.
export function pedir({ metodo = 'GET', url, cabeceras = {}, cuerpo, ca, via }) {
  return new Promise((resolver, rechazar) => {
    const u = new URL(url);
    const mod = u.protocol === 'https:' ? https : http;
    let datos = null;
    const cab = { ...cabeceras };
    if (cuerpo !== undefined) {
      datos = Buffer.isBuffer(cuerpo) ? cuerpo : Buffer.from(typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo));
      if (!Object.keys(cab).some((k) => k.toLowerCase() === 'content-type')) cab['Content-Type'] = 'application/json';
      cab['Content-Length'] = String(datos.length);
    }
    const destino = via ? { hostname: '127.0.0.1', port: via, servername: u.hostname } : {};
    if (via) cab.Host = u.host;
    const req = mod.request(u, { method: metodo, headers: cab, ca, agent: false, ...destino }, (res) => {
      const trozos = [];
      const tiempos = [];
      res.on('data', (t) => { trozos.push(t); tiempos.push(Date.now()); });
      res.on('error', rechazar);
      res.on('aborted', () => rechazar(Object.assign(new Error('respuesta cortada'), { cortada: true, recibido: Buffer.concat(trozos) })));
      res.on('end', () => {
        if (!res.complete) {
          rechazar(Object.assign(new Error('respuesta cortada'), { cortada: true, recibido: Buffer.concat(trozos) }));
          return;
        }
        const cuerpoR = Buffer.concat(trozos);
        const texto = cuerpoR.toString('utf8');
        let json = null;
        try { json = JSON.parse(texto); } catch { json = null; }
        resolver({ estado: res.statusCode, cabeceras: res.headers, cuerpo: cuerpoR, texto, json, tiempos });
      });
    });
    req.on('error', rechazar);
    if (datos) req.write(datos);
    req.end();
  });
}

// A signalling client that keeps every message it receives and the close code.
export function socketSenal(url, opciones = {}) {
  const ws = new WebSocket(url, opciones);
  const recibidos = [];
  const esperas = [];
  const cliente = {
    ws,
    recibidos,
    cierre: new Promise((r) => ws.on('close', (codigo) => r(codigo))),
    abierto: new Promise((r, x) => { ws.on('open', r); ws.on('error', x); }),
    enviar: (m) => ws.send(JSON.stringify(m)),
    // Resolves with the first message (already received or to come) of kind t.
    esperar: (t, filtro = () => true) => {
      const i = recibidos.findIndex((m) => m.t === t && filtro(m));
      if (i >= 0) return Promise.resolve(recibidos.splice(i, 1)[0]);
      return new Promise((r) => esperas.push({ t, filtro, r }));
    },
  };
  ws.on('message', (d) => {
    const m = JSON.parse(d.toString());
    const i = esperas.findIndex((e) => e.t === m.t && e.filtro(m));
    if (i >= 0) esperas.splice(i, 1)[0].r(m); else recibidos.push(m);
  });
  return cliente;
}

// Checks a value against a form: 'texto', 'entero', 'numero', 'logico', 'nulo', 'objeto',
// 'lista', 'cualquiera', unions 'texto|nulo', nested objects and [form] for lists.
export function forma(valor, f, camino = '$') {
  if (Array.isArray(f)) {
    if (!Array.isArray(valor)) throw new Error(`${camino}: se esperaba una lista, llegó ${JSON.stringify(valor)}`);
    valor.forEach((v, i) => forma(v, f[0], `${camino}[${i}]`));
    return;
  }
  if (f !== null && typeof f === 'object') {
    if (valor === null || typeof valor !== 'object' || Array.isArray(valor)) {
      throw new Error(`${camino}: se esperaba un objeto, llegó ${JSON.stringify(valor)}`);
    }
    for (const [k, sub] of Object.entries(f)) {
      if (!(k in valor)) throw new Error(`${camino}: falta el miembro ${k}`);
      forma(valor[k], sub, `${camino}.${k}`);
    }
    return;
  }
  const tipos = f.split('|');
  const ok = tipos.some((t) => ({
    texto: typeof valor === 'string',
    entero: Number.isSafeInteger(valor),
    numero: typeof valor === 'number' && Number.isFinite(valor),
    logico: typeof valor === 'boolean',
    nulo: valor === null,
    objeto: valor !== null && typeof valor === 'object' && !Array.isArray(valor),
    lista: Array.isArray(valor),
    cualquiera: true,
  })[t]);
  if (!ok) throw new Error(`${camino}: se esperaba ${f}, llegó ${JSON.stringify(valor)}`);
}

export const PERFIL = {
  usuario: 'texto', nombre: 'texto', rol: 'texto', creditos: 'entero', monedas: 'logico', skin: 'texto',
  mensaje: 'texto|nulo', mantenimiento: 'logico', umbralBajo: 'entero', configApp: 'cualquiera',
  desarrollador: 'objeto|nulo', pedidos: 'objeto|nulo',
};
export const PISTA_SERVIDOR = {
  title: 'texto', artist: 'texto', album: 'texto', duration: 'numero', path: 'texto', cover: 'texto|nulo',
  type: 'texto', source: 'texto',
};
export const TARIFAS = {
  costoCredito: 'entero', valorMoneda: 'entero', monedasActivas: 'logico', denominacionMoneda: 'numero',
  moneda: 'texto', editable: 'logico',
};
export const ACCESO_LLAMADA = {
  codigo: 'texto', codigo_fmt: 'texto', titulo: 'texto', es_anfitrion: 'logico', peer: 'texto', nombre: 'texto',
  max: 'entero', senal: { url: 'texto', token: 'texto' }, ice: 'lista',
};
