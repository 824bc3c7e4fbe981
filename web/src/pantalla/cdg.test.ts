import { CDG_ALTO, CDG_ANCHO, DecodificadorCdg, INSTRUCCION as I } from './cdg';

// One 24-byte packet: command byte, instruction, two parity bytes, 16 data bytes, four parity.
function paquete(instruccion: number, datos: number[] = [], comando = 0x09): number[] {
  const p = new Array<number>(24).fill(0);
  p[0] = comando;
  p[1] = instruccion;
  datos.forEach((v, i) => (p[4 + i] = v));
  return p;
}
const archivo = (...paquetes: number[][]) => new Uint8Array(paquetes.flat());
const relleno = (n: number) => Array.from({ length: n }, () => paquete(0, [], 0));

// Colour table bytes for 8 colours given as 4-bit [r, g, b].
function tabla(colores: [number, number, number][]): number[] {
  return colores.flatMap(([r, g, b]) => [(r << 2) | (g >> 2), ((g & 3) << 4) | b]);
}
// 16 distinct colours: index i is (i, 15 - i, i ^ 5), so a picture pixel names its index.
const PALETA = Array.from({ length: 16 }, (_, i) => [i, 15 - i, i ^ 5] as [number, number, number]);
const paletas = () => [paquete(I.paletaBaja, tabla(PALETA.slice(0, 8))), paquete(I.paletaAlta, tabla(PALETA.slice(8)))];

function indiceEn(dec: DecodificadorCdg, x: number, y: number): number {
  const k = (y * CDG_ANCHO + x) * 4;
  const d = dec.imageData.data;
  expect(d[k + 3]).toBe(255);
  const i = PALETA.findIndex(([r, g, b]) => d[k] === r * 17 && d[k + 1] === g * 17 && d[k + 2] === b * 17);
  if (i < 0) throw new Error(`color desconocido en ${x},${y}`);
  return i;
}
const pixel = (dec: DecodificadorCdg, x: number, y: number) => dec.pixeles[y * CDG_ANCHO + x];

// Decodes everything and answers the decoder.
function decodificar(...paquetes: number[][]): DecodificadorCdg {
  const dec = new DecodificadorCdg(archivo(...paletas(), ...paquetes));
  dec.dibujar(1e6);
  return dec;
}

// A tile whose lines are all `bits`.
const tesela = (c0: number, c1: number, fila: number, columna: number, bits = 0b101010, instr: number = I.bloque) =>
  paquete(instr, [c0, c1, fila, columna, ...new Array(12).fill(bits)]);

describe('DecodificadorCdg: estado inicial', () => {
  it('pantalla en 0, paleta negra opaca, imagen llena', () => {
    const dec = new DecodificadorCdg(new Uint8Array(0));
    expect([dec.ancho, dec.alto, dec.total, dec.proceso]).toEqual([300, 216, 0, 0]);
    expect(dec.colorBorde).toBeNull();
    expect(Array.from(dec.paleta.slice(0, 8))).toEqual([0, 0, 0, 255, 0, 0, 0, 255]);
    expect(dec.imageData.data.length).toBe(300 * 216 * 4);
    expect(dec.imageData.data[3]).toBe(255);
    expect(dec.dibujar(3)).toBe(false);
  });

  it.each([
    [0, 0],
    [23, 0],
    [24, 1],
    [24 * 5 + 7, 5],
  ])('%i bytes son %i paquetes enteros', (bytes, total) => {
    expect(new DecodificadorCdg(new Uint8Array(bytes)).total).toBe(total);
  });
});

describe('DecodificadorCdg: instrucciones', () => {
  it('la tabla de colores baja y alta llena los 16 colores', () => {
    const dec = decodificar();
    for (let i = 0; i < 16; i++) {
      const [r, g, b] = PALETA[i];
      expect(Array.from(dec.paleta.slice(i * 4, i * 4 + 4)), `color ${i}`).toEqual([r * 17, g * 17, b * 17, 255]);
    }
  });

  it('la tabla de colores sólo usa los bits bajos de cada byte de datos', () => {
    const dec = decodificar(paquete(I.paletaBaja, [0xc0 | (7 << 2) | 2, 0xc0 | (1 << 4) | 9]));
    expect(Array.from(dec.paleta.slice(0, 4))).toEqual([7 * 17, 9 * 17, 9 * 17, 255]);
  });

  it('borrar memoria llena la pantalla con d0 & 15 y quita borde y desplazamientos', () => {
    const dec = decodificar(paquete(I.borde, [4]), paquete(I.desplazarCopiando, [0, 3, 5]), paquete(I.borrarMemoria, [0xf7, 3]));
    expect(dec.pixeles.every((v) => v === 7)).toBe(true);
    expect([dec.colorBorde, dec.hOffset, dec.vOffset]).toEqual([null, 0, 0]);
    expect([indiceEn(dec, 0, 0), indiceEn(dec, 150, 100), indiceEn(dec, 299, 215)]).toEqual([7, 7, 7]);
  });

  it('el borde cubre 6 columnas a cada lado y 12 filas arriba y abajo', () => {
    const dec = decodificar(paquete(I.borrarMemoria, [2]), paquete(I.borde, [0x1b]));
    expect(dec.colorBorde).toBe(11);
    const casos: [number, number, number][] = [
      [0, 50, 11], [5, 50, 11], [6, 50, 2], [293, 50, 2], [294, 50, 11], [299, 50, 11],
      [100, 0, 11], [100, 11, 11], [100, 12, 2], [100, 203, 2], [100, 204, 11], [100, 215, 11],
    ];
    for (const [x, y, i] of casos) expect(indiceEn(dec, x, y), `${x},${y}`).toBe(i);
  });

  it('un bloque pinta 6 x 12 con c1 en los bits puestos, de izquierda (bit 5) a derecha', () => {
    const lineas = [0b100000, 0b000001, 0b111111, 0, 0b101010, 0b010101, 0, 0, 0, 0, 0, 0b110011];
    const dec = decodificar(paquete(I.bloque, [0x13, 0xa5, 2, 3, ...lineas]));
    const x0 = 18;
    const y0 = 24;
    for (let i = 0; i < 12; i++) {
      for (let b = 0; b < 6; b++) {
        expect(pixel(dec, x0 + b, y0 + i), `línea ${i} bit ${5 - b}`).toBe((lineas[i] >> (5 - b)) & 1 ? 5 : 3);
      }
    }
    expect(pixel(dec, x0 - 1, y0)).toBe(0);
    expect(pixel(dec, x0 + 6, y0)).toBe(0);
    expect(pixel(dec, x0, y0 + 12)).toBe(0);
    expect(indiceEn(dec, x0, y0)).toBe(5);
  });

  it.each([
    ['fila 17 (y = 204) se dibuja', 17, 0, 0, 204],
    ['columna 49 (x = 294) se dibuja', 0, 49, 294, 0],
  ])('%s', (_n, fila, columna, x, y) => {
    const dec = decodificar(tesela(1, 9, fila, columna, 0b111111));
    expect(pixel(dec, x, y)).toBe(9);
    expect(pixel(dec, x + 5, y + 11)).toBe(9);
  });

  it.each([
    ['fila 18', 18, 0],
    ['columna 50', 0, 50],
    ['fila 31', 31, 0],
    ['columna 63', 0, 63],
  ])('un bloque en la %s se ignora', (_n, fila, columna) => {
    const dec = decodificar(tesela(1, 9, fila, columna, 0b111111));
    expect(dec.pixeles.every((v) => v === 0)).toBe(true);
  });

  it('la fila y la columna sólo toman sus bits bajos (d2 & 31, d3 & 63)', () => {
    const dec = decodificar(tesela(0, 4, 0x20 | 1, 0x40 | 2, 0b111111));
    expect(pixel(dec, 12, 12)).toBe(4);
  });

  it('un bloque XOR combina con lo que había y dos veces iguales lo restauran', () => {
    const base = [paquete(I.borrarMemoria, [6]), tesela(1, 9, 3, 4, 0b110100)];
    const antes = decodificar(...base);
    const una = decodificar(...base, tesela(2, 12, 3, 4, 0b011011, I.bloqueXor));
    expect(pixel(una, 24, 36)).toBe(pixel(antes, 24, 36) ^ 2);
    expect(pixel(una, 25, 36)).toBe(pixel(antes, 25, 36) ^ 12);
    const dos = decodificar(...base, tesela(2, 12, 3, 4, 0b011011, I.bloqueXor), tesela(2, 12, 3, 4, 0b011011, I.bloqueXor));
    expect(Array.from(dos.pixeles)).toEqual(Array.from(antes.pixeles));
  });

  it('definir el color transparente y las instrucciones desconocidas no cambian nada', () => {
    const dec = new DecodificadorCdg(archivo(paquete(I.transparente, [5]), paquete(3, [7]), paquete(63, [1])));
    expect(dec.dibujar(1)).toBe(false);
    expect(dec.pixeles.every((v) => v === 0)).toBe(true);
    expect(dec.proceso).toBe(3);
  });

  it.each([
    [0x09, true],
    [0x49, true],
    [0xc9, true],
    [0x08, false],
    [0x0a, false],
    [0x00, false],
  ])('el byte de comando %s es de gráficos: %s', (comando, dibuja) => {
    const dec = new DecodificadorCdg(archivo(paquete(I.borrarMemoria, [3], comando)));
    dec.dibujar(1);
    expect(dec.pixeles[0]).toBe(dibuja ? 3 : 0);
  });

  it('la instrucción sólo toma los 6 bits bajos', () => {
    const dec = new DecodificadorCdg(archivo(paquete(0xc0 | I.borrarMemoria, [3])));
    dec.dibujar(1);
    expect(dec.pixeles[0]).toBe(3);
  });
});

describe('DecodificadorCdg: desplazamiento', () => {
  // Tile column c (x = 6c .. 6c+5, on tile row 5) gets colour c % 15 + 1, never the background's 0.
  function columnas(): number[][] {
    return Array.from({ length: 50 }, (_, c) => tesela(c % 15 + 1, c % 15 + 1, 5, c));
  }
  // Tile row f (on tile column 7, x = 42) gets colour f % 15 + 1.
  function filas(): number[][] {
    return Array.from({ length: 18 }, (_, f) => tesela(f % 15 + 1, f % 15 + 1, f, 7));
  }

  it('copiar con horizontal 2 lleva la imagen 6 a la izquierda y trae las 6 columnas de la izquierda por la derecha', () => {
    const dec = decodificar(...columnas(), paquete(I.desplazarCopiando, [0, 0x20, 0]));
    expect([pixel(dec, 0, 60), pixel(dec, 288, 60), pixel(dec, 294, 60), pixel(dec, 299, 60)]).toEqual([2, 5, 1, 1]);
    expect(pixel(dec, 0, 59)).toBe(0);
    expect([dec.hOffset, dec.vOffset]).toEqual([0, 0]);
  });

  it('copiar con horizontal 1 lleva la imagen 6 a la derecha', () => {
    const dec = decodificar(...columnas(), paquete(I.desplazarCopiando, [0, 0x10, 0]));
    expect([pixel(dec, 0, 60), pixel(dec, 6, 60), pixel(dec, 12, 60)]).toEqual([5, 1, 2]);
  });

  it('copiar con vertical 2 sube 12 filas y trae las de arriba por abajo; vertical 1 baja', () => {
    const sube = decodificar(...filas(), paquete(I.desplazarCopiando, [0, 0, 0x20]));
    expect([pixel(sube, 42, 0), pixel(sube, 42, 204)]).toEqual([2, 1]);
    const baja = decodificar(...filas(), paquete(I.desplazarCopiando, [0, 0, 0x10]));
    expect([pixel(baja, 42, 0), pixel(baja, 42, 12), pixel(baja, 42, 24)]).toEqual([3, 1, 2]);
  });

  it('rellenar llena con d0 & 15 lo que queda al descubierto', () => {
    const izq = decodificar(...columnas(), paquete(I.desplazarRellenando, [0xf7, 0x20, 0]));
    expect([pixel(izq, 0, 60), pixel(izq, 293, 60), pixel(izq, 294, 60), pixel(izq, 299, 0)]).toEqual([2, 5, 7, 7]);
    const abajo = decodificar(...filas(), paquete(I.desplazarRellenando, [9, 0, 0x10]));
    expect([pixel(abajo, 42, 0), pixel(abajo, 0, 11), pixel(abajo, 42, 12)]).toEqual([9, 9, 1]);
    const diagonal = decodificar(...columnas(), paquete(I.desplazarRellenando, [4, 0x10, 0x20]));
    expect([pixel(diagonal, 0, 0), pixel(diagonal, 6, 0), pixel(diagonal, 6, 48), pixel(diagonal, 200, 204)]).toEqual([4, 0, 1, 4]);
  });

  it('los pasos 0 y 3 no mueven la imagen', () => {
    const antes = decodificar(...columnas());
    for (const [h, v] of [[0, 0], [0x30, 0x30], [0x07, 0x0f]]) {
      const dec = decodificar(...columnas(), paquete(I.desplazarRellenando, [5, h, v]));
      expect(Array.from(dec.pixeles)).toEqual(Array.from(antes.pixeles));
    }
  });

  it.each([
    [3, 7, 3, 7],
    [7, 15, 5, 11],
    [0x26, 0x1b, 5, 11],
    [0x3f, 0x3f, 5, 11],
  ])('h %i y v %i dan desplazamientos finos %i y %i, que sólo mueven la imagen mostrada', (h, v, ho, vo) => {
    const base = [paquete(I.borrarMemoria, [1]), tesela(3, 3, 1, 1, 0b111111)];
    const dec = decodificar(...base, paquete(I.desplazarCopiando, [0, h & 0x0f, v & 0x0f]));
    expect([dec.hOffset, dec.vOffset]).toEqual([ho, vo]);
    // the screen itself did not move
    expect(pixel(dec, 6, 12)).toBe(3);
    // the picture shows the screen pixel (x + h, y + v)
    expect(indiceEn(dec, 6 - ho, 12 - vo)).toBe(3);
    expect(indiceEn(dec, 11 - ho + 1, 12 - vo)).toBe(1);
    expect(indiceEn(dec, 299, 215)).toBe(pixel(dec, (299 + ho) % 300, (215 + vo) % 216));
  });

  it('con borde y desplazamiento fino, el borde tapa y el interior se desplaza', () => {
    const dec = decodificar(paquete(I.borrarMemoria, [1]), tesela(3, 3, 1, 1, 0b111111), paquete(I.borde, [8]),
      paquete(I.desplazarCopiando, [0, 2, 4]));
    expect(indiceEn(dec, 4, 8)).toBe(8);
    expect(indiceEn(dec, 6, 12)).toBe(3);
    expect(indiceEn(dec, 9, 20)).toBe(1);
  });
});

describe('DecodificadorCdg: tiempo', () => {
  it('dibujar aplica los paquetes hasta floor(segundos x 300) - 1', () => {
    const dec = new DecodificadorCdg(archivo(...relleno(10), paquete(I.borrarMemoria, [5])));
    expect(dec.dibujar(10.5 / 300)).toBe(false);
    expect(dec.proceso).toBe(10);
    expect(dec.dibujar(11 / 300 + 1e-9)).toBe(true);
    expect(dec.proceso).toBe(11);
    expect(dec.pixeles[0]).toBe(5);
  });

  it('volver atrás borra la pantalla y repite desde el principio; los colores se quedan', () => {
    const paquetes = [
      paquete(I.paletaBaja, tabla(PALETA.slice(0, 8))),
      paquete(I.borrarMemoria, [2]),
      paquete(I.borde, [3]),
      ...relleno(1497),
      tesela(4, 4, 0, 0, 0b111111), // packet 1500: from 5 s on
      ...relleno(499),
      paquete(I.paletaAlta, tabla(PALETA.slice(8))), // packet 2000
      paquete(I.desplazarCopiando, [0, 3, 2]),
    ];
    const dec = new DecodificadorCdg(archivo(...paquetes));
    dec.dibujar(10);
    expect([dec.proceso, pixel(dec, 0, 0), dec.hOffset, indiceEn(dec, 0, 0)]).toEqual([2002, 4, 3, 3]);
    const paleta = Array.from(dec.paleta);

    expect(dec.dibujar(5)).toBe(true);
    expect(dec.proceso).toBe(1500);
    expect([pixel(dec, 0, 0), dec.colorBorde, dec.hOffset, dec.vOffset]).toEqual([2, 3, 0, 0]);
    expect(Array.from(dec.paleta)).toEqual(paleta);
    const fresco = new DecodificadorCdg(archivo(...paquetes));
    fresco.dibujar(5);
    expect(Array.from(dec.pixeles)).toEqual(Array.from(fresco.pixeles));

    expect(dec.dibujar(0)).toBe(true);
    expect(dec.pixeles.every((v) => v === 0)).toBe(true);
    expect(dec.colorBorde).toBeNull();
  });

  it('más allá del final se detiene en el último paquete y conserva la imagen', () => {
    const dec = new DecodificadorCdg(archivo(...paletas(), paquete(I.borrarMemoria, [6])));
    expect(dec.dibujar(3600)).toBe(true);
    expect(dec.proceso).toBe(3);
    const imagen = Array.from(dec.imageData.data.slice(0, 8));
    expect(dec.dibujar(7200)).toBe(false);
    expect(Array.from(dec.imageData.data.slice(0, 8))).toEqual(imagen);
    expect(indiceEn(dec, 10, 10)).toBe(6);
  });

  it.each([
    ['NaN', NaN, 0],
    ['negativo', -4, 0],
    ['infinito', Infinity, 2],
    ['menos infinito', -Infinity, 0],
  ])('un tiempo %s no rompe nada', (_n, t, proceso) => {
    const dec = new DecodificadorCdg(archivo(paquete(I.borrarMemoria, [1]), paquete(I.borde, [2])));
    expect(() => dec.dibujar(t)).not.toThrow();
    expect(dec.proceso).toBe(proceso);
  });
});

describe('DecodificadorCdg: sólo lo que cambió', () => {
  // Lines of tiles, XOR sweeps, fine offsets, border on and off: the picture built frame by
  // frame must equal the one built in one go.
  function mezcla(): Uint8Array {
    let s = 99;
    const azar = (n: number) => {
      s = (Math.imul(s, 1103515245) + 12345) >>> 0;
      return (s >>> 8) % n;
    };
    const ps: number[][] = [...paletas()];
    for (let i = 0; i < 3000; i++) {
      const r = azar(100);
      if (r < 70) ps.push(tesela(azar(16), azar(16), azar(18), azar(50), azar(64), r < 35 ? I.bloque : I.bloqueXor));
      else if (r < 78) ps.push(paquete(I.desplazarCopiando, [azar(16), azar(64), azar(64)]));
      else if (r < 82) ps.push(paquete(I.desplazarRellenando, [azar(16), azar(8), azar(16)]));
      else if (r < 86) ps.push(paquete(I.borde, [azar(16)]));
      else if (r < 88) ps.push(paquete(I.borrarMemoria, [azar(16)]));
      else ps.push(relleno(1)[0]);
    }
    return archivo(...ps);
  }

  it('cuadro a cuadro da la misma imagen que de una vez, también al volver atrás', () => {
    const datos = mezcla();
    const dec = new DecodificadorCdg(datos);
    const tiempos = [...Array.from({ length: 600 }, (_, i) => i / 60), 3, 9.5, 7.25, 10];
    const igual = (a: Uint8ClampedArray, b: Uint8ClampedArray) => {
      const x = new Uint32Array(a.buffer);
      const y = new Uint32Array(b.buffer);
      for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
      return true;
    };
    tiempos.forEach((t, n) => {
      dec.dibujar(t);
      if (n % 20 && n < 600) return;
      const fresco = new DecodificadorCdg(datos);
      fresco.dibujar(t);
      if (!igual(fresco.imageData.data, dec.imageData.data)) throw new Error(`imagen distinta a ${t} s`);
    });
  });

  it('un bloque sin desplazamiento rehace sólo su rectángulo', () => {
    const dec = new DecodificadorCdg(archivo(...paletas(), tesela(1, 2, 3, 4), tesela(1, 2, 3, 6), paquete(I.desplazarCopiando, [0, 2, 0]), tesela(1, 2, 5, 5)));
    dec.dibujar(2 / 300);
    expect(dec.zona).toEqual({ x: 0, y: 0, ancho: 300, alto: 216 });
    dec.dibujar(4 / 300);
    expect(dec.zona).toEqual({ x: 24, y: 36, ancho: 18, alto: 12 });
    dec.dibujar(5 / 300);
    dec.dibujar(6 / 300);
    // with a fine offset of 2 the tile at x 30 shows at x 28
    expect(dec.zona).toEqual({ x: 28, y: 60, ancho: 6, alto: 12 });
  });
});

describe('DecodificadorCdg: archivos dañados', () => {
  it('un archivo cortado a media instrucción dibuja los paquetes enteros e ignora el resto', () => {
    const entero = archivo(...paletas(), paquete(I.borrarMemoria, [4]), tesela(1, 9, 2, 2, 0b111111));
    const cortado = entero.slice(0, entero.length - 10);
    const dec = new DecodificadorCdg(cortado);
    expect(dec.total).toBe(3);
    expect(() => dec.dibujar(60)).not.toThrow();
    expect(pixel(dec, 12, 24)).toBe(4);
    expect(indiceEn(dec, 12, 24)).toBe(4);
  });

  it('bytes al azar: ningún tiempo ni salto hace fallar y los índices quedan en 0-15', () => {
    let s = 12345;
    const azar = () => {
      s = (Math.imul(s, 1103515245) + 12345) >>> 0;
      return s >>> 24;
    };
    const datos = new Uint8Array(24 * 9000 + 13).map(() => azar());
    // Make many packets graphics so that every instruction gets random operands.
    for (let p = 0; p < 9000; p += 2) datos[p * 24] = 0x09;
    const dec = new DecodificadorCdg(datos.buffer);
    for (const t of [0.5, 7, 3, 30, 29.99, 1e9, 0, 12.3, NaN, 5]) {
      expect(() => dec.dibujar(t)).not.toThrow();
      expect(dec.pixeles.every((v) => v < 16)).toBe(true);
      expect(dec.hOffset).toBeLessThanOrEqual(5);
      expect(dec.vOffset).toBeLessThanOrEqual(11);
    }
    expect(dec.imageData.data.length).toBe(CDG_ANCHO * CDG_ALTO * 4);
  });
});
