// Media the fake serves: MP3 files made here (silent frames behind an ID3 tag, so every
// track has its own bytes and an exact length), MP4 videos made with ffmpeg on first use,
// small PNG covers; and the media path's reply with byte ranges and HEAD.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFile } from 'node:child_process';
import { binario } from '../comun/respuestas.mjs';

const MUESTRAS_POR_CUADRO = 1152;
const FRECUENCIA = 44100;
// MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, mono, no CRC: 104 bytes per frame.
const CABECERA_CUADRO = [0xff, 0xfb, 0x10, 0xc0];
const BYTES_CUADRO = 104;

function sincroSeguro(n) {
  return Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
}

function etiquetaId3(campos) {
  const cuadros = [];
  for (const [id, texto] of Object.entries(campos)) {
    const datos = Buffer.concat([Buffer.from([3]), Buffer.from(texto, 'utf8')]);
    cuadros.push(Buffer.from(id, 'latin1'), sincroSeguro(datos.length), Buffer.from([0, 0]), datos);
  }
  const cuerpo = Buffer.concat(cuadros);
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([4, 0, 0]), sincroSeguro(cuerpo.length), cuerpo]);
}

export function cuadrosPara(segundos) {
  return Math.max(1, Math.round((segundos * FRECUENCIA) / MUESTRAS_POR_CUADRO));
}

export function duracionDeCuadros(cuadros) {
  return Math.round(((cuadros * MUESTRAS_POR_CUADRO) / FRECUENCIA) * 1000) / 1000;
}

export function mp3Generar({ titulo, artista, album, genero, cuadros }) {
  const cuadro = Buffer.alloc(BYTES_CUADRO);
  Buffer.from(CABECERA_CUADRO).copy(cuadro);
  const etiqueta = etiquetaId3({ TIT2: titulo, TPE1: artista, TALB: album, TCON: genero });
  const salida = Buffer.alloc(etiqueta.length + cuadros * BYTES_CUADRO);
  etiqueta.copy(salida);
  for (let i = 0; i < cuadros; i++) cuadro.copy(salida, etiqueta.length + i * BYTES_CUADRO);
  return salida;
}

const TABLA_CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = TABLA_CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function trozoPng(tipo, datos) {
  const largo = Buffer.alloc(4);
  largo.writeUInt32BE(datos.length);
  const cuerpo = Buffer.concat([Buffer.from(tipo, 'latin1'), datos]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(cuerpo));
  return Buffer.concat([largo, cuerpo, crc]);
}

// A 16 x 16 PNG of one colour.
export function pngGenerar(r, g, b) {
  const lado = 16;
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(lado, 0);
  ihdr.writeUInt32BE(lado, 4);
  ihdr[8] = 8; ihdr[9] = 2; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  const fila = Buffer.alloc(1 + lado * 3);
  for (let x = 0; x < lado; x++) { fila[1 + x * 3] = r; fila[2 + x * 3] = g; fila[3 + x * 3] = b; }
  const crudo = Buffer.concat(Array.from({ length: lado }, () => fila));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    trozoPng('IHDR', ihdr), trozoPng('IDAT', zlib.deflateSync(crudo)), trozoPng('IEND', Buffer.alloc(0)),
  ]);
}

function videoGenerar(destino, segundos) {
  return new Promise((resolver, rechazar) => {
    const temporal = `${destino}.${process.pid}.tmp.mp4`;
    execFile('ffmpeg', ['-v', 'error', '-y',
      '-f', 'lavfi', '-i', `testsrc=size=320x180:rate=24:duration=${segundos}`,
      '-f', 'lavfi', '-i', `sine=frequency=440:duration=${segundos}`,
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
      '-movflags', '+faststart', temporal], (e) => {
      if (e) { rechazar(e); return; }
      fs.renameSync(temporal, destino);
      resolver();
    });
  });
}

// The files of the catalogue, written to a private folder the first time they are needed.
export class AlmacenMedios {
  constructor(carpeta) {
    this.carpeta = carpeta;
    this.videos = new Map();
  }

  async archivo(pista) {
    if (pista.archivo && fs.existsSync(pista.archivo)) return pista.archivo;
    if (pista.type === 'video') {
      const destino = path.join(this.carpeta, `video-${pista.segundos}.mp4`);
      if (!this.videos.has(destino)) this.videos.set(destino, fs.existsSync(destino) ? Promise.resolve() : videoGenerar(destino, pista.segundos));
      await this.videos.get(destino);
      pista.archivo = destino;
      return destino;
    }
    const destino = path.join(this.carpeta, `pista-${pista.indice}-${pista.version}.mp3`);
    fs.writeFileSync(destino, mp3Generar({
      titulo: pista.title, artista: pista.artist, album: pista.album, genero: pista.genero, cuadros: pista.cuadros,
    }));
    pista.archivo = destino;
    return destino;
  }
}

// Reads "bytes=a-b", "bytes=a-", "bytes=-n". Answers {inicio, fin}, 'insatisfecho', or null
// when the header is absent or not a single byte range (then the whole file is sent).
export function rangoLeer(valor, tamano) {
  if (valor === undefined) return null;
  const m = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(valor);
  if (!m || (m[1] === '' && m[2] === '')) return null;
  if (m[1] === '') {
    const n = Number(m[2]);
    if (n === 0 || tamano === 0) return 'insatisfecho';
    return { inicio: Math.max(0, tamano - n), fin: tamano - 1 };
  }
  const inicio = Number(m[1]);
  if (m[2] !== '' && Number(m[2]) < inicio) return null;
  if (inicio >= tamano) return 'insatisfecho';
  let fin = m[2] === '' ? tamano - 1 : Number(m[2]);
  fin = Math.min(fin, tamano - 1);
  return { inicio, fin };
}

// The reply of the media path for one file: 200 whole, 206 a range, 416 outside the file.
export function medioResponder(req, archivo, tipo) {
  const tamano = fs.statSync(archivo).size;
  const rango = rangoLeer(req.headers.range, tamano);
  const comunes = { 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-store' };
  if (rango === 'insatisfecho') {
    const r = binario(416, tipo, Buffer.alloc(0), { ...comunes, 'Content-Range': `bytes */${tamano}` });
    return r;
  }
  const { inicio, fin } = rango || { inicio: 0, fin: tamano - 1 };
  const largo = tamano === 0 ? 0 : fin - inicio + 1;
  let cuerpo = Buffer.alloc(0);
  if (req.method !== 'HEAD' && largo > 0) {
    const fd = fs.openSync(archivo, 'r');
    try {
      cuerpo = Buffer.alloc(largo);
      fs.readSync(fd, cuerpo, 0, largo, inicio);
    } finally {
      fs.closeSync(fd);
    }
  }
  const cabeceras = { ...comunes };
  if (rango) cabeceras['Content-Range'] = `bytes ${inicio}-${fin}/${tamano}`;
  const r = binario(rango ? 206 : 200, tipo, cuerpo, cabeceras);
  r.longitudHead = largo;
  return r;
}

