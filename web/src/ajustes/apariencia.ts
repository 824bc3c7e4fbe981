// Appearance values on the document element: lighting, motion, accent colour, background.

export interface FondoIncluido {
  ruta: string;
  nombre: string;
  img: string;
}

export const fondosIncluidos: readonly FondoIncluido[] = [
  { ruta: '', nombre: 'Azul original', img: '/fondo-original.png' },
  { ruta: 'morado', nombre: 'Morado', img: '/fondo-morado.png' },
  { ruta: 'verde', nombre: 'Verde', img: '/fondo-verde.png' },
  { ruta: 'rojo', nombre: 'Rojo', img: '/fondo-rojo.png' },
  { ruta: 'petroleo', nombre: 'Azul petróleo', img: '/fondo-petroleo.png' },
  { ruta: 'ambar', nombre: 'Naranja / ámbar', img: '/fondo-ambar.png' },
  { ruta: 'grafito', nombre: 'Negro + gris grafito', img: '/fondo-grafito.png' },
  { ruta: 'fucsia', nombre: 'Rosa neón / fucsia', img: '/fondo-fucsia.png' },
  { ruta: 'clasico', nombre: 'Azul anterior', img: '/fondo.svg' },
];

export function fondoIncluido(fondo: string | null | undefined): FondoIncluido | null {
  const f = fondo ?? '';
  return fondosIncluidos.find((r) => r.ruta === f) ?? null;
}

export const variablesAcento = [
  '--oro-1', '--oro-2', '--oro-3', '--oro-borde', '--texto-oro', '--amarillo', '--skin-acento',
  '--skin-acento-suave', '--sel-1', '--sel-2', '--sel-3', '--sel-4', '--acento-usuario',
] as const;

const ACENTO = /^#[0-9a-fA-F]{6}$/;

export function acentoValido(acento: unknown): acento is string {
  return typeof acento === 'string' && ACENTO.test(acento);
}

export function hexAHsl(hex: string): { h: number; s: number; l: number } {
  const r = parseInt(hex.slice(1, 3), 16) / 255;
  const g = parseInt(hex.slice(3, 5), 16) / 255;
  const b = parseInt(hex.slice(5, 7), 16) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === r) h = 60 * ((g - b) / d + (g < b ? 6 : 0));
  else if (max === g) h = 60 * ((b - r) / d + 2);
  else h = 60 * ((r - g) / d + 4);
  return { h, s, l };
}

// Halves go up; the tiny allowance keeps 0.38 × 100 = 37.99999… from losing a unit.
function entero(x: number): number {
  return Math.floor(x + 0.5 + 1e-9);
}

export function textoHsl(h: number, s: number, l: number): string {
  const lc = Math.min(1, Math.max(0, l));
  return `hsl(${entero(h)} ${entero(s * 100)}% ${entero(lc * 100)}%)`;
}

// The 13 accent variables for an accent colour, or null when the text is no accent.
export function valoresAcento(acento: unknown): Record<(typeof variablesAcento)[number], string> | null {
  if (!acentoValido(acento)) return null;
  const { h, s, l } = hexAHsl(acento);
  const S = Math.max(0.55, s);
  const L = Math.min(0.62, Math.max(0.42, l));
  const skin = textoHsl(h, S, L);
  return {
    '--oro-1': textoHsl(h, S, Math.min(0.82, L + 0.2)),
    '--oro-2': textoHsl(h, S, L),
    '--oro-3': textoHsl(h, S, L - 0.12),
    '--oro-borde': textoHsl(h, 0.8 * S, 0.2),
    '--amarillo': textoHsl(h, S, Math.min(0.8, L + 0.18)),
    '--texto-oro': L > 0.5 ? textoHsl(h, 0.6 * S, 0.1) : '#ffffff',
    '--sel-1': textoHsl(h, Math.min(1, S + 0.1), 0.9),
    '--sel-4': textoHsl(h, S, 0.72),
    '--sel-2': textoHsl(h, S, 0.58),
    '--sel-3': textoHsl(h, S, 0.46),
    '--acento-usuario': skin,
    '--skin-acento': skin,
    '--skin-acento-suave': skin.replace(/\)$/, ' / 0.25)'),
  };
}

export function aplicarAcento(acento: unknown, raiz: HTMLElement = document.documentElement): void {
  const valores = valoresAcento(acento);
  for (const v of variablesAcento) {
    if (valores) raiz.style.setProperty(v, valores[v]);
    else raiz.style.removeProperty(v);
  }
}

export function aplicarTema(tema: unknown, raiz: HTMLElement = document.documentElement): void {
  raiz.dataset.tema = tema === 'noche' ? 'noche' : 'clasico';
}

export function aplicarMovimiento(animarPortada: unknown, raiz: HTMLElement = document.documentElement): void {
  raiz.dataset.movimiento = animarPortada === false ? 'quieto' : 'animado';
}

// The background's address: a built-in picture of the page, or an imported file served by the
// local media server.
export function direccionFondo(fondo: string | null | undefined, base: string, codificar: (ruta: string) => string): string {
  const incluido = fondoIncluido(fondo);
  if (incluido) return incluido.img;
  return `${base}/${codificar(fondo ?? '')}`;
}

// A CSS string: quotes and backslashes escaped, line breaks as code points.
function cadenaCss(texto: string): string {
  return `"${texto.replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}"`;
}

export function aplicarFondo(direccion: string, ajuste: unknown, raiz: HTMLElement = document.documentElement): void {
  raiz.style.setProperty('--kv-fondo', `url(${cadenaCss(direccion)})`);
  raiz.style.setProperty('--kv-fondo-ajuste', ajuste === 'contain' ? 'contain' : 'cover');
}
