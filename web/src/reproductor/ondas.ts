// Drawing of the sound-wave visualiser: frequency bars on a logarithmic scale and the
// waveform, on a canvas measured in CSS pixels.

export type VarianteOndas = 'tarjeta' | 'pie';

interface Estilo {
  margen: number;
  ancho: (w: number) => number;
  minBarras: number;
  maxBarras: number;
  colores: [number, string][];
  altoMax: number;
  exponente: number;
  factor: number;
  factorReducido: number;
  grosor: number;
  opacidadBarras: number;
  brillo: string;
  opacidadOnda: number;
  grosorOnda: number;
}

const ESTILOS: Record<VarianteOndas, Estilo> = {
  pie: {
    margen: 2,
    ancho: (w) => w / 6,
    minBarras: 10,
    maxBarras: 48,
    colores: [[0, '#00f5d4'], [0.25, '#00bbf9'], [0.5, '#9b5de5'], [0.75, '#f15bb5'], [1, '#fee440']],
    altoMax: 0.96,
    exponente: 1.5,
    factor: 1.05,
    factorReducido: 0.6,
    grosor: 0.55,
    opacidadBarras: 0.95,
    brillo: '#c77dff',
    opacidadOnda: 0.55,
    grosorOnda: 1.2,
  },
  tarjeta: {
    margen: 10,
    ancho: (w) => w / 7,
    minBarras: 12,
    maxBarras: 42,
    colores: [[0, '#45f7d0'], [0.44, '#58cfff'], [0.73, '#a783ff'], [1, '#ff7bce']],
    altoMax: 0.65,
    exponente: 1.7,
    factor: 0.72,
    factorReducido: 0.5,
    grosor: 0.42,
    opacidadBarras: 0.66,
    brillo: '#59d9ff',
    opacidadOnda: 0.8,
    grosorOnda: 1.4,
  },
};

const F_MIN = 45;
const F_MAX = 15000;
const PUNTOS_ONDA = 128;
export const NIVEL_MINIMO = 0.0008;

export interface GeometriaOndas {
  variante: VarianteOndas;
  ancho: number;
  alto: number;
  margen: number;
  util: number;
  barras: number;
  paso: number;
  centro: number;
}

export function geometriaOndas(ancho: number, alto: number, variante: VarianteOndas): GeometriaOndas {
  const e = ESTILOS[variante];
  const util = Math.max(1, ancho - 2 * e.margen);
  const barras = Math.min(e.maxBarras, Math.max(e.minBarras, Math.floor(e.ancho(util))));
  return { variante, ancho, alto, margen: e.margen, util, barras, paso: util / barras, centro: alto * 0.54 };
}

// First and last analyser bin of every bar (pairs), made once per size or graph change.
export function rangosBarras(barras: number, tasaMuestreo: number, tamanoFft: number, bins: number): Int32Array {
  const rangos = new Int32Array(barras * 2);
  const anchoBin = tasaMuestreo / tamanoFft;
  const ultimoBin = bins - 1;
  const razon = F_MAX / F_MIN;
  for (let i = 0; i < barras; i++) {
    const bajo = F_MIN * Math.pow(razon, i / barras);
    const alto = F_MIN * Math.pow(razon, (i + 1) / barras);
    const primero = Math.max(1, Math.floor(bajo / anchoBin));
    rangos[2 * i] = primero;
    rangos[2 * i + 1] = Math.min(ultimoBin, Math.max(primero + 1, Math.ceil(alto / anchoBin)));
  }
  return rangos;
}

// Root mean square of the waveform around its centre value 128.
export function nivelRms(forma: Uint8Array): number {
  if (forma.length === 0) return 0;
  let suma = 0;
  for (let i = 0; i < forma.length; i++) {
    const v = (forma[i] - 128) / 128;
    suma += v * v;
  }
  return Math.sqrt(suma / forma.length);
}

export function degradadoOndas(g: CanvasRenderingContext2D, geom: GeometriaOndas): CanvasGradient {
  const d = g.createLinearGradient(0, 0, geom.ancho, 0);
  for (const [parada, color] of ESTILOS[geom.variante].colores) d.addColorStop(parada, color);
  return d;
}

export interface DatosOndas {
  geom: GeometriaOndas;
  reducido: boolean;
  vivo: boolean;
  frecuencias: Uint8Array;
  forma: Uint8Array;
  rangos: Int32Array;
  degradado: CanvasGradient | string;
}

// One frame. Bars only while the sound is live and not near silence; the wave is flat
// when it is not live.
export function ondasDibujar(g: CanvasRenderingContext2D, d: DatosOndas): void {
  const { geom, reducido, vivo, frecuencias, forma, rangos } = d;
  const e = ESTILOS[geom.variante];
  const { alto, centro, margen, paso, util } = geom;
  g.clearRect(0, 0, geom.ancho, alto);
  g.strokeStyle = d.degradado;
  g.lineCap = 'round';
  g.lineJoin = 'round';

  if (vivo && nivelRms(forma) > NIVEL_MINIMO && frecuencias.length > 0) {
    const factor = reducido ? e.factorReducido : e.factor;
    const tope = e.altoMax * alto;
    g.globalAlpha = e.opacidadBarras;
    g.lineWidth = Math.max(2, paso * e.grosor);
    g.shadowColor = e.brillo;
    g.shadowBlur = reducido ? 0 : 8;
    g.beginPath();
    for (let i = 0; i < geom.barras && 2 * i + 1 < rangos.length; i++) {
      const primero = rangos[2 * i];
      const ultimo = rangos[2 * i + 1];
      let suma = 0;
      for (let b = primero; b <= ultimo; b++) suma += frecuencias[b];
      const p = suma / (ultimo - primero + 1) / 255;
      const h = Math.min(tope, Math.pow(p, e.exponente) * alto * factor);
      if (h <= 0) continue;
      const x = margen + i * paso + paso / 2;
      g.moveTo(x, centro - h / 2);
      g.lineTo(x, centro + h / 2);
    }
    g.stroke();
  }

  g.shadowBlur = 0;
  g.globalAlpha = e.opacidadOnda;
  g.lineWidth = e.grosorOnda;
  const amplitud = alto * (reducido ? 0.13 : 0.25);
  const n = forma.length;
  g.beginPath();
  for (let k = 0; k <= PUNTOS_ONDA; k++) {
    const x = margen + (k / PUNTOS_ONDA) * util;
    const s = vivo && n > 0 ? (forma[Math.min(n - 1, Math.floor((k / PUNTOS_ONDA) * (n - 1)))] - 128) / 128 : 0;
    const y = centro + s * amplitud;
    if (k === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  }
  g.stroke();
  g.globalAlpha = 1;
}
