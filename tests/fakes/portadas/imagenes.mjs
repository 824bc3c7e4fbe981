// Image bodies of the cover fake: real, small images that a web view can show (a PNG in a
// colour of its own per name, a JPEG and a WebP), the formats the program refuses (a GIF, a
// WebP cut to 12 bytes), and any of them padded to an exact size.
import zlib from 'node:zlib';

const JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAgAAAQABAAD//gAQTGF2YzU5LjM3LjEwMAD/2wBDAAgUFBcUFxsbGxsbGyAeICEhISAgICAhISEkJCQqKiokJCQhISQkKC'
  + 'gqKi4vLisrKisvLzIyMjw8OTlGRkhWVmf/xABNAAEBAAAAAAAAAAAAAAAAAAAABgEBAQEAAAAAAAAAAAAAAAAAAAUGEAEAAAAAAAAAAAAAAAAA'
  + 'AAAAEQEAAAAAAAAAAAAAAAAAAAAA/8AAEQgAQABAAwEiAAIRAAMRAP/aAAwDAQACEQMRAD8AnQGqQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAH/9'
  + 'k=', 'base64');
const WEBP = Buffer.from('UklGRiQAAABXRUJQVlA4TBcAAAAvP8APAAdQs840tf8BICH8f69F9D/1AwA=', 'base64');
const GIF = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');

export const FORMATOS = ['jpg', 'png', 'webp', 'gif', 'webp12'];

export const TIPOS = {
  jpg: 'image/jpeg', png: 'image/png', webp: 'image/webp', gif: 'image/gif', webp12: 'image/webp',
};

function trozo(tipo, datos) {
  const largo = Buffer.alloc(4);
  largo.writeUInt32BE(datos.length);
  const cuerpo = Buffer.concat([Buffer.from(tipo, 'ascii'), datos]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(cuerpo));
  return Buffer.concat([largo, cuerpo, crc]);
}

// A 64 x 64 PNG of one colour, taken from the name.
function png(nombre) {
  let h = 2166136261;
  for (const c of Buffer.from(nombre)) h = Math.imul(h ^ c, 16777619) >>> 0;
  const [r, g, b] = [h & 0xff, (h >> 8) & 0xff, (h >> 16) & 0xff];
  const lado = 64;
  const fila = Buffer.alloc(1 + lado * 3);
  for (let x = 0; x < lado; x++) fila.set([r, g, b], 1 + x * 3);
  const cabecera = Buffer.alloc(13);
  cabecera.writeUInt32BE(lado, 0);
  cabecera.writeUInt32BE(lado, 4);
  cabecera.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    trozo('IHDR', cabecera),
    trozo('IDAT', zlib.deflateSync(Buffer.concat(Array(lado).fill(fila)))),
    trozo('IEND', Buffer.alloc(0)),
  ]);
}

// The body of an image of that format; `bytes`, when given, pads it with zeros (or cuts it)
// to exactly that many bytes.
export function imagen(formato, nombre = '', bytes = undefined) {
  let datos;
  switch (formato) {
    case 'jpg': datos = JPEG; break;
    case 'png': datos = png(nombre); break;
    case 'webp': datos = WEBP; break;
    case 'gif': datos = GIF; break;
    case 'webp12': datos = WEBP.subarray(0, 12); break;
    default: throw new Error(`formato de imagen desconocido: ${formato}`);
  }
  if (bytes === undefined) return datos;
  if (bytes <= datos.length) return datos.subarray(0, bytes);
  return Buffer.concat([datos, Buffer.alloc(bytes - datos.length)]);
}

// The format an image file name asks for, by its extension.
export function formatoDeNombre(nombre) {
  const ext = (nombre.match(/\.([A-Za-z0-9]+)$/) || [])[1];
  switch ((ext || '').toLowerCase()) {
    case 'png': return 'png';
    case 'webp': return 'webp';
    case 'gif': return 'gif';
    default: return 'jpg';
  }
}
