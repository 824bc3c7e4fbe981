// Replies as values ({estado, cabeceras, cuerpo}, or a file streamed from disk: {estado,
// cabeceras, archivo}) and the one routine that writes them, applying the delivery knobs of a
// scenario rule (trickle, cut, no length).
import fs from 'node:fs';
import { pipeline } from 'node:stream/promises';
import zlib from 'node:zlib';

const TIPO_JSON = 'application/json; charset=utf-8';

export function json(estado, valor, cabeceras = {}) {
  return {
    estado,
    cabeceras: { 'Content-Type': TIPO_JSON, ...cabeceras },
    cuerpo: Buffer.from(JSON.stringify(valor), 'utf8'),
    comprimible: true,
  };
}

// Every refusal of the service: {"error": text}, plus any extra members (codigo, ok).
export function error(estado, texto, extra = {}) {
  return json(estado, { ...extra, error: texto });
}

export function html(estado, texto) {
  return {
    estado,
    cabeceras: { 'Content-Type': 'text/html; charset=utf-8' },
    cuerpo: Buffer.from(`<!doctype html><html><body><h1>${texto}</h1></body></html>`, 'utf8'),
    comprimible: true,
  };
}

export function binario(estado, tipo, cuerpo, cabeceras = {}) {
  return { estado, cabeceras: { 'Content-Type': tipo, ...cabeceras }, cuerpo, comprimible: false };
}

// A file sent as it is on disk, without holding it in memory (large packages).
export function archivo(estado, tipo, ruta, cabeceras = {}) {
  return { estado, cabeceras: { 'Content-Type': tipo, ...cabeceras }, archivo: ruta, comprimible: false };
}

export function dormir(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

function escribir(res, trozo) {
  return new Promise((resolver) => {
    if (res.destroyed || res.writableEnded) { resolver(false); return; }
    res.write(trozo, (e) => resolver(!e));
  });
}

// Writes a reply; `regla` (or null) may trickle it, cut it after K bytes or drop its length.
export async function enviar(req, res, resp, regla) {
  if (resp.archivo) {
    if (!(regla && (regla.goteo || regla.cortar_tras !== undefined))) {
      const cabeceras = { ...resp.cabeceras };
      if (!(regla && regla.sin_longitud)) cabeceras['Content-Length'] = String(fs.statSync(resp.archivo).size);
      res.writeHead(resp.estado, cabeceras);
      if (req.method === 'HEAD') { res.end(); return; }
      // A client that goes away mid-file is no failure of the fake.
      await pipeline(fs.createReadStream(resp.archivo, { highWaterMark: 1 << 20 }), res).catch(() => {});
      return;
    }
    resp = { ...resp, cuerpo: fs.readFileSync(resp.archivo) };
  }
  let cuerpo = resp.cuerpo || Buffer.alloc(0);
  const cabeceras = { ...resp.cabeceras };
  const aceptaGzip = /\bgzip\b/i.test(req.headers['accept-encoding'] || '');
  if (resp.comprimible && aceptaGzip && cuerpo.length > 0) {
    cuerpo = zlib.gzipSync(cuerpo);
    cabeceras['Content-Encoding'] = 'gzip';
    cabeceras.Vary = 'Accept-Encoding';
  }
  const sinLongitud = regla && regla.sin_longitud;
  if (!sinLongitud) cabeceras['Content-Length'] = String(resp.longitudHead ?? cuerpo.length);
  res.writeHead(resp.estado, cabeceras);
  if (req.method === 'HEAD' || resp.estado === 204 || resp.estado === 304) {
    res.end();
    return;
  }
  let aEnviar = cuerpo;
  let cortar = false;
  if (regla && regla.cortar_tras !== undefined && regla.cortar_tras < cuerpo.length) {
    aEnviar = cuerpo.subarray(0, regla.cortar_tras);
    cortar = true;
  }
  if (regla && regla.goteo) {
    const { bytes, intervalo_ms: intervalo } = regla.goteo;
    for (let i = 0; i < aEnviar.length; i += bytes) {
      if (i > 0) await dormir(intervalo);
      if (!(await escribir(res, aEnviar.subarray(i, i + bytes)))) return;
    }
  } else if (aEnviar.length > 0) {
    if (!(await escribir(res, aEnviar))) return;
  }
  if (cortar) {
    // Headers promised more: the client sees the connection close mid-body.
    res.socket && res.socket.destroy();
    return;
  }
  res.end();
}
