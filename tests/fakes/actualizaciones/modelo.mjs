// What the fake update server offers: one update record (`Version`), signed at the moment it
// is set with the Ed25519 key made at the fake's start, and the packages it names, kept as
// files in the fake's folder (random bytes of a chosen size, or a given content). `POST
// /oferta` sets a new record; the packages of earlier records stay downloadable.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

// The host of the update server (the program's built-in account host) and the first line of
// every signed text: the C++ tests check both against the program's build constants.
export const ANFITRION = 'ondal.rukcantarel.com';
export const CONTEXTO = 'rukcantarel/act/1';
export const PREFIJO = '/descargas/rukcantarel/';

const OFERTA_INICIAL = {
  version: '1.3.0',
  notas: ['Búsqueda más rápida en la rockola.', 'Correcciones en el cobro de créditos.'],
  fecha: '2025-06-02',
  formato: 'deb',
  bytes: 262144,
};

const TROZO = 8 * 1024 * 1024;

export function claveNueva() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  // The raw 32 bytes are the tail of the SubjectPublicKeyInfo form.
  const publica = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32).toString('base64');
  return { publica, privada: privateKey };
}

export function textoFirmado(version, sha256) {
  return `${CONTEXTO}\n${version}\nlinux\nx86_64\n${sha256.toLowerCase()}\n`;
}

export class Modelo {
  constructor(carpeta, clave) {
    this.carpeta = carpeta;
    this.clave = clave;
    fs.mkdirSync(carpeta, { recursive: true });
    this.reiniciar();
  }

  reiniciar() {
    for (const n of fs.readdirSync(this.carpeta)) fs.rmSync(path.join(this.carpeta, n), { force: true });
    this.paquetes = new Map();  // file name -> {archivo, tamano, sha256}
    this.registro = null;
    this.fijar(OFERTA_INICIAL);
  }

  // A package file: `contenido` (text) or `contenido_base64`, else `bytes` random bytes.
  paqueteCrear(nombre, datos) {
    if (!/^[A-Za-z0-9._-]+$/.test(nombre)) throw new Error(`nombre de paquete no válido: ${nombre}`);
    const archivo = path.join(this.carpeta, nombre);
    const hash = crypto.createHash('sha256');
    const fd = fs.openSync(archivo, 'w');
    try {
      if (datos.contenido !== undefined || datos.contenido_base64 !== undefined) {
        const b = datos.contenido_base64 !== undefined ? Buffer.from(datos.contenido_base64, 'base64')
          : Buffer.from(datos.contenido, 'utf8');
        fs.writeSync(fd, b);
        hash.update(b);
      } else {
        const total = datos.bytes;
        if (!Number.isSafeInteger(total) || total < 0) throw new Error('bytes debe ser un entero >= 0');
        const trozo = Buffer.alloc(Math.min(TROZO, Math.max(total, 1)));
        for (let hecho = 0; hecho < total;) {
          const n = Math.min(trozo.length, total - hecho);
          crypto.randomFillSync(trozo, 0, n);
          fs.writeSync(fd, trozo, 0, n);
          hash.update(trozo.subarray(0, n));
          hecho += n;
        }
      }
    } finally {
      fs.closeSync(fd);
    }
    const p = { nombre, archivo, tamano: fs.statSync(archivo).size, sha256: hash.digest('hex') };
    this.paquetes.set(nombre, p);
    return p;
  }

  // A new offer: {version, notas, fecha, formato, bytes | contenido | contenido_base64,
  // nombre, tamano ("auto" (the default): the package's size; null; "ausente": no key; or a
  // number), sha256_mayusculas, cambiar {key: value, null removes it} applied after signing}.
  fijar(datos) {
    const d = { ...OFERTA_INICIAL, ...datos };
    if (typeof d.version !== 'string') throw new Error('version debe ser texto');
    const extension = d.formato === 'appimage' ? 'AppImage' : d.formato;
    const paquete = this.paqueteCrear(d.nombre || `RukCantarel-${d.version}.${extension}`, d);
    const sha256 = d.sha256_mayusculas ? paquete.sha256.toUpperCase() : paquete.sha256;
    const firma = crypto.sign(null, Buffer.from(textoFirmado(d.version, sha256), 'utf8'), this.clave.privada)
      .toString('base64');
    const registro = {
      version: d.version,
      notas: d.notas,
      fecha: d.fecha,
      url: `https://${ANFITRION}${PREFIJO}${paquete.nombre}`,
      sha256,
      tamano: d.tamano === undefined || d.tamano === 'auto' ? paquete.tamano : d.tamano,
      formato: d.formato,
      firma,
    };
    if (d.tamano === 'ausente') delete registro.tamano;
    for (const [k, v] of Object.entries(d.cambiar || {})) {
      if (v === null) delete registro[k];
      else registro[k] = v;
    }
    this.registro = registro;
    return this.estado();
  }

  paquete(nombre) {
    return this.paquetes.get(nombre) || null;
  }

  estado() {
    return {
      oferta: this.registro,
      paquetes: [...this.paquetes.values()].map(({ nombre, tamano, sha256 }) => ({ nombre, tamano, sha256 })),
    };
  }
}
