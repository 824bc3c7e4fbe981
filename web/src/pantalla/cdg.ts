// CD+G karaoke graphics (TV-graphics mode): a .cdg file is a stream of 24-byte packets, 300 per
// second of audio, that draw on a 300 x 216 screen of 16 colour indices. The decoder has no
// clock of its own: `dibujar` brings the screen to an audio position, replaying from the start
// when the audio went back. Damaged or truncated files never make it throw: it draws what the
// packets say and ignores what they cannot say.

export const CDG_ANCHO = 300;
export const CDG_ALTO = 216;
export const PAQUETES_POR_SEGUNDO = 300;
const TAM_PAQUETE = 24;
const PIXELES = CDG_ANCHO * CDG_ALTO;
const BORDE_X = 6;
const BORDE_Y = 12;

const GRAFICOS = 9;
export const INSTRUCCION = {
  borrarMemoria: 1,
  borde: 2,
  bloque: 6,
  desplazarRellenando: 20,
  desplazarCopiando: 24,
  transparente: 28,
  paletaBaja: 30,
  paletaAlta: 31,
  bloqueXor: 38,
} as const;

// A rectangle of the picture, for copying only what changed.
export interface ZonaCdg {
  x: number;
  y: number;
  ancho: number;
  alto: number;
}

// The picture the canvas copies; outside a browser (tests) a plain buffer of the same shape.
export interface ImagenCdg {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8ClampedArray;
}

function imagenNueva(): ImagenCdg {
  if (typeof ImageData !== 'undefined') return new ImageData(CDG_ANCHO, CDG_ALTO);
  return { width: CDG_ANCHO, height: CDG_ALTO, data: new Uint8ClampedArray(PIXELES * 4) };
}

// A colour as one 32-bit word in the picture's byte order (R, G, B, A in memory).
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
function palabraColor(r: number, g: number, b: number): number {
  return LITTLE_ENDIAN ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
}
const NEGRO = palabraColor(0, 0, 0);

export class DecodificadorCdg {
  readonly ancho = CDG_ANCHO;
  readonly alto = CDG_ALTO;
  readonly datos: Uint8Array;
  readonly total: number;
  readonly pixeles = new Uint8Array(PIXELES);
  // 16 colours x (red, green, blue, alpha).
  readonly paleta = new Uint8Array(64);
  readonly imagen: ImagenCdg;
  proceso = 0;
  hOffset = 0;
  vOffset = 0;
  colorBorde: number | null = null;

  private readonly colores = new Uint32Array(16);
  private readonly salida: Uint32Array;
  private readonly auxiliar = new Uint8Array(PIXELES);
  // What changed on the screen since the last picture: nothing, everything, or a rectangle in
  // screen coordinates (x0, y0 inclusive; x1, y1 exclusive).
  private cambio: 'nada' | 'todo' | 'zona' = 'nada';
  private x0 = 0;
  private y0 = 0;
  private x1 = 0;
  private y1 = 0;
  private ultimaZona: ZonaCdg = { x: 0, y: 0, ancho: CDG_ANCHO, alto: CDG_ALTO };

  constructor(datos: ArrayBuffer | Uint8Array) {
    this.datos = datos instanceof Uint8Array ? datos : new Uint8Array(datos);
    this.total = Math.floor(this.datos.length / TAM_PAQUETE);
    for (let i = 0; i < 16; i++) this.pintaPaleta(i, 0, 0, 0);
    this.imagen = imagenNueva();
    const d = this.imagen.data;
    this.salida = new Uint32Array(d.buffer, d.byteOffset, PIXELES);
    this.volcar();
  }

  get imageData(): ImagenCdg {
    return this.imagen;
  }

  // The part of the picture the last `volcar` rewrote.
  get zona(): ZonaCdg {
    return this.ultimaZona;
  }

  private marcarTodo(): void {
    this.cambio = 'todo';
  }

  private marcar(x: number, y: number, ancho: number, alto: number): void {
    if (this.cambio === 'todo') return;
    if (this.cambio === 'nada') {
      this.cambio = 'zona';
      this.x0 = x;
      this.y0 = y;
      this.x1 = x + ancho;
      this.y1 = y + alto;
      return;
    }
    this.x0 = Math.min(this.x0, x);
    this.y0 = Math.min(this.y0, y);
    this.x1 = Math.max(this.x1, x + ancho);
    this.y1 = Math.max(this.y1, y + alto);
  }

  // Brings the screen to the audio position; answers whether the picture changed.
  dibujar(segundos: number): boolean {
    const objetivo = Number.isFinite(segundos)
      ? Math.max(0, Math.floor(segundos * PAQUETES_POR_SEGUNDO))
      : segundos > 0
        ? this.total
        : 0;
    if (objetivo < this.proceso) {
      // The audio went back: replay from the start. The colours stay as they were.
      this.proceso = 0;
      this.pixeles.fill(0);
      this.hOffset = 0;
      this.vOffset = 0;
      this.colorBorde = null;
      this.marcarTodo();
    }
    const fin = Math.min(objetivo, this.total);
    while (this.proceso < fin) {
      this.paquete(this.proceso);
      this.proceso += 1;
    }
    if (this.cambio === 'nada') return false;
    this.volcar();
    return true;
  }

  // One packet, by its number in the file.
  paquete(n: number): void {
    const datos = this.datos;
    const p = n * TAM_PAQUETE;
    if ((datos[p] & 0x3f) !== GRAFICOS) return;
    const d = p + 4;
    switch (datos[p + 1] & 0x3f) {
      case INSTRUCCION.borrarMemoria:
        this.pixeles.fill(datos[d] & 15);
        this.colorBorde = null;
        this.hOffset = 0;
        this.vOffset = 0;
        this.marcarTodo();
        break;
      case INSTRUCCION.borde:
        this.colorBorde = datos[d] & 15;
        this.marcarTodo();
        break;
      case INSTRUCCION.bloque:
        this.bloque(d, false);
        break;
      case INSTRUCCION.bloqueXor:
        this.bloque(d, true);
        break;
      case INSTRUCCION.desplazarRellenando:
        this.desplazar(d, false);
        break;
      case INSTRUCCION.desplazarCopiando:
        this.desplazar(d, true);
        break;
      case INSTRUCCION.paletaBaja:
        this.cargaPaleta(d, 0);
        break;
      case INSTRUCCION.paletaAlta:
        this.cargaPaleta(d, 8);
        break;
      default:
        // The transparent colour and unknown instructions change nothing on this screen.
        break;
    }
  }

  // A 6 x 12 tile; `d` is the offset of the packet's data bytes.
  bloque(d: number, xor: boolean): void {
    const datos = this.datos;
    const c0 = datos[d] & 15;
    const c1 = datos[d + 1] & 15;
    const x = (datos[d + 3] & 63) * 6;
    const y = (datos[d + 2] & 31) * 12;
    if (x + 6 > CDG_ANCHO || y + 12 > CDG_ALTO) return;
    const pix = this.pixeles;
    for (let i = 0; i < 12; i++) {
      const bits = datos[d + 4 + i];
      let k = (y + i) * CDG_ANCHO + x;
      for (let bit = 5; bit >= 0; bit--, k++) {
        const color = (bits >> bit) & 1 ? c1 : c0;
        pix[k] = xor ? pix[k] ^ color : color;
      }
    }
    this.marcar(x, y, 6, 12);
  }

  // Fine offsets move only the display; the coarse step moves the screen by a tile.
  desplazar(d: number, copiar: boolean): void {
    const datos = this.datos;
    const color = datos[d] & 15;
    const h = datos[d + 1] & 63;
    const v = datos[d + 2] & 63;
    this.hOffset = Math.min(h & 7, 5);
    this.vOffset = Math.min(v & 15, 11);
    this.marcarTodo();
    const pasoH = (h >> 4) & 3;
    const pasoV = (v >> 4) & 3;
    const dx = pasoH === 2 ? 6 : pasoH === 1 ? -6 : 0;
    const dy = pasoV === 2 ? 12 : pasoV === 1 ? -12 : 0;
    if (dx === 0 && dy === 0) return;
    const viejo = this.pixeles;
    const nuevo = this.auxiliar;
    const n = Math.abs(dx);
    for (let y = 0; y < CDG_ALTO; y++) {
      const f = y * CDG_ANCHO;
      let sy = y + dy;
      if (sy < 0 || sy >= CDG_ALTO) {
        if (!copiar) {
          nuevo.fill(color, f, f + CDG_ANCHO);
          continue;
        }
        sy = (sy + CDG_ALTO) % CDG_ALTO;
      }
      const o = sy * CDG_ANCHO;
      if (dx === 0) {
        nuevo.set(viejo.subarray(o, o + CDG_ANCHO), f);
      } else if (dx > 0) {
        // Left: the row's start is lost, its end comes from the wrap or the fill colour.
        nuevo.set(viejo.subarray(o + n, o + CDG_ANCHO), f);
        if (copiar) nuevo.set(viejo.subarray(o, o + n), f + CDG_ANCHO - n);
        else nuevo.fill(color, f + CDG_ANCHO - n, f + CDG_ANCHO);
      } else {
        nuevo.set(viejo.subarray(o, o + CDG_ANCHO - n), f + n);
        if (copiar) nuevo.set(viejo.subarray(o + CDG_ANCHO - n, o + CDG_ANCHO), f);
        else nuevo.fill(color, f, f + n);
      }
    }
    viejo.set(nuevo);
  }

  // Eight colours from the 16 data bytes, 4 bits per channel.
  cargaPaleta(d: number, base: number): void {
    const datos = this.datos;
    for (let n = 0; n < 8; n++) {
      const a = datos[d + 2 * n];
      const b = datos[d + 2 * n + 1];
      this.pintaPaleta(base + n, (a >> 2) & 15, ((a & 3) << 2) | ((b >> 4) & 3), b & 15);
    }
    this.marcarTodo();
  }

  // One colour from its 4-bit channels.
  pintaPaleta(indice: number, rojo: number, verde: number, azul: number): void {
    const r = rojo * 17;
    const g = verde * 17;
    const b = azul * 17;
    const k = indice * 4;
    this.paleta[k] = r;
    this.paleta[k + 1] = g;
    this.paleta[k + 2] = b;
    this.paleta[k + 3] = 255;
    this.colores[indice] = palabraColor(r, g, b);
  }

  // Screen to picture: fine offsets and the border colour apply here only. Only what changed
  // since the last picture is rewritten, unless the change cannot be told apart.
  volcar(): void {
    const ho = this.hOffset;
    const vo = this.vOffset;
    let zona: ZonaCdg = { x: 0, y: 0, ancho: CDG_ANCHO, alto: CDG_ALTO };
    if (this.cambio === 'zona') {
      // The picture shows screen pixel (x + h, y + v): a rectangle that wraps is redone whole.
      const x = this.x0 - ho;
      const y = this.y0 - vo;
      if (x >= 0 && y >= 0) zona = { x, y, ancho: this.x1 - this.x0, alto: this.y1 - this.y0 };
    }
    this.cambio = 'nada';
    this.ultimaZona = zona;
    const salida = this.salida;
    const colores = this.colores;
    const pix = this.pixeles;
    const borde = this.colorBorde;
    const xFin = zona.x + zona.ancho;
    const yFin = zona.y + zona.alto;
    if (borde === null && ho === 0 && vo === 0) {
      for (let y = zona.y; y < yFin; y++) {
        for (let i = y * CDG_ANCHO + zona.x, fin = y * CDG_ANCHO + xFin; i < fin; i++) salida[i] = colores[pix[i]];
      }
      return;
    }
    const colorBorde = borde === null ? NEGRO : colores[borde];
    for (let y = zona.y; y < yFin; y++) {
      const fila = y * CDG_ANCHO;
      const bordeFila = borde !== null && (y < BORDE_Y || y >= CDG_ALTO - BORDE_Y);
      const origen = ((y + vo) % CDG_ALTO) * CDG_ANCHO;
      for (let x = zona.x; x < xFin; x++) {
        if (borde !== null && (bordeFila || x < BORDE_X || x >= CDG_ANCHO - BORDE_X)) {
          salida[fila + x] = colorBorde;
        } else {
          salida[fila + x] = colores[pix[origen + ((x + ho) % CDG_ANCHO)]];
        }
      }
    }
  }
}
