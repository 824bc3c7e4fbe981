import { useId, type CSSProperties } from 'react';
import { textoClave } from '../catalogo/normalizar';

// A generated square cover for a genre: genres have no pictures of their own, so each gets a
// record on a gradient in a colour of its own and an icon for its kind of music. The same
// name always gets the same cover.

const COLORES_GENERO: readonly string[] = ['#12a99f', '#367af4', '#c34cc8', '#df8e20', '#dd4266', '#8d69de'];

const ICONOS: readonly [readonly string[], string][] = [
  [['rock', 'metal', 'punk'], 'lightning-fill'],
  [['romant', 'bolero'], 'heart-fill'],
  [['electr', 'house', 'phonk', 'tribal'], 'soundwave'],
  [['rap', 'hip', 'urbano', 'reggaet'], 'mic-fill'],
  [['jazz', 'soul', 'blues'], 'music-note-beamed'],
];

export function colorGenero(nombre: string): string {
  let h = 0;
  for (const c of textoClave(nombre)) h = (Math.imul(h, 31) + c.charCodeAt(0)) >>> 0;
  return COLORES_GENERO[h % COLORES_GENERO.length];
}

export function iconoGenero(nombre: string): string {
  const k = textoClave(nombre);
  for (const [trozos, icono] of ICONOS) if (trozos.some((t) => k.includes(t))) return icono;
  return 'vinyl-fill';
}

// Heights of the five level bars at the lower left.
const BARRAS = [9, 16, 12, 20, 7];

export function PortadaGenero({ nombre }: { nombre: string }) {
  const id = useId();
  const color = colorGenero(nombre);
  const degradado = `${id}-fondo`;
  return (
    <span
      className="em-portada-genero"
      role="img"
      aria-label={`Portada del género ${nombre}`}
      style={{ '--genero-color': color } as CSSProperties}
    >
      <svg viewBox="0 0 120 120" aria-hidden="true" focusable="false">
        <defs>
          <linearGradient id={degradado} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor={color} />
            <stop offset="1" stopColor="#07101c" />
          </linearGradient>
        </defs>
        <rect width="120" height="120" fill={`url(#${degradado})`} />
        <g stroke="#fff" strokeOpacity="0.1" strokeWidth="1.2">
          <line x1="-10" y1="46" x2="46" y2="-10" />
          <line x1="-10" y1="76" x2="76" y2="-10" />
          <line x1="-10" y1="106" x2="106" y2="-10" />
        </g>
        <circle cx="88" cy="83" r="48" fill="#050a12" fillOpacity="0.78" />
        <circle cx="88" cy="83" r="40" fill="none" stroke={color} strokeOpacity="0.45" strokeWidth="2" />
        <circle cx="88" cy="83" r="31" fill="none" stroke="#fff" strokeOpacity="0.12" strokeWidth="1.5" />
        <circle cx="88" cy="83" r="19" fill={color} />
        <circle cx="88" cy="83" r="4" fill="#07101c" />
        <g fill="#fff" fillOpacity="0.6">
          {BARRAS.map((alto, i) => (
            <rect key={i} x={10 + i * 5} y={110 - alto} width="2" height={alto} rx="1" />
          ))}
        </g>
      </svg>
      <i className={`em-portada-genero-icono bi bi-${iconoGenero(nombre)}`} aria-hidden="true" />
    </span>
  );
}
