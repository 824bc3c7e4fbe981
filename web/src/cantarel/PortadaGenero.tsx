import { textoClave } from '../catalogo/normalizar';

// A generated square cover for a genre: genres have no pictures of their own, so each gets a
// record on a gradient in a colour of its own and an icon for its kind of music. The same
// name always gets the same cover.

// Each colour's index is its tone class in explorador.css (the icon's glow), in this order.
export const COLORES_GENERO: readonly string[] = ['#12a99f', '#367af4', '#c34cc8', '#df8e20', '#dd4266', '#8d69de'];

const ICONOS: readonly [readonly string[], string][] = [
  [['rock', 'metal', 'punk'], 'lightning-fill'],
  [['romant', 'bolero'], 'heart-fill'],
  [['electr', 'house', 'phonk', 'tribal'], 'soundwave'],
  [['rap', 'hip', 'urbano', 'reggaet'], 'mic-fill'],
  [['jazz', 'soul', 'blues'], 'music-note-beamed'],
];

export function tonoGenero(nombre: string): number {
  let h = 0;
  for (const c of textoClave(nombre)) h = (Math.imul(h, 31) + c.charCodeAt(0)) >>> 0;
  return h % COLORES_GENERO.length;
}

export function iconoGenero(nombre: string): string {
  const k = textoClave(nombre);
  for (const [trozos, icono] of ICONOS) if (trozos.some((t) => k.includes(t))) return icono;
  return 'vinyl-fill';
}

// Heights of the five level bars at the lower left.
const BARRAS = [9, 16, 12, 20, 7];

function dibujo(color: string): string {
  const barras = BARRAS.map((alto, i) => `<rect x="${10 + i * 5}" y="${110 - alto}" width="2" height="${alto}" rx="1"/>`);
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 120">' +
    `<defs><linearGradient id="f" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${color}"/>` +
    '<stop offset="1" stop-color="#07101c"/></linearGradient></defs>' +
    '<rect width="120" height="120" fill="url(#f)"/>' +
    '<g stroke="#fff" stroke-opacity="0.1" stroke-width="1.2"><line x1="-10" y1="46" x2="46" y2="-10"/>' +
    '<line x1="-10" y1="76" x2="76" y2="-10"/><line x1="-10" y1="106" x2="106" y2="-10"/></g>' +
    '<circle cx="88" cy="83" r="48" fill="#050a12" fill-opacity="0.78"/>' +
    `<circle cx="88" cy="83" r="40" fill="none" stroke="${color}" stroke-opacity="0.45" stroke-width="2"/>` +
    '<circle cx="88" cy="83" r="31" fill="none" stroke="#fff" stroke-opacity="0.12" stroke-width="1.5"/>' +
    `<circle cx="88" cy="83" r="19" fill="${color}"/><circle cx="88" cy="83" r="4" fill="#07101c"/>` +
    `<g fill="#fff" fill-opacity="0.6">${barras.join('')}</g></svg>`
  );
}

// One picture per colour, shared by every card of that colour: the explorer opens again and
// again while a guest browses, and an inline drawing made some twenty elements per card each
// time, garbage the web view had to collect.
const dibujos = new Map<string, string>();

export function urlPortadaGenero(color: string): string {
  let url = dibujos.get(color);
  if (!url) dibujos.set(color, (url = `data:image/svg+xml,${encodeURIComponent(dibujo(color))}`));
  return url;
}

// The colour goes by class, not by an inline custom property: the web view keeps memory for
// every element ever drawn with one of its own, and the explorer builds these cards anew on
// every opening all day long.
export function PortadaGenero({ nombre }: { nombre: string }) {
  const tono = tonoGenero(nombre);
  return (
    <span className={`em-portada-genero em-genero-tono-${tono}`} role="img" aria-label={`Portada del género ${nombre}`}>
      <img src={urlPortadaGenero(COLORES_GENERO[tono])} alt="" draggable={false} />
      <i className={`em-portada-genero-icono bi bi-${iconoGenero(nombre)}`} aria-hidden="true" />
    </span>
  );
}
