// Test-only page (built only into the end-to-end test program): the CD+G decoder in the real
// web view over a file served by the local media server, for bench/cdg.
import '../../shell';
import { DecodificadorCdg } from '../../pantalla/cdg';
import { baseLocalObtener, rutaCodificar } from '../../reproductor/medios';

declare global {
  interface Window {
    __bancoCdg?: unknown;
  }
}

const CUADROS_POR_SEGUNDO = 60;
type Modo = 'salto' | 'cuadros' | 'sin-lienzo';

async function bytesDe(ruta: string): Promise<ArrayBuffer> {
  const base = await baseLocalObtener();
  const r = await fetch(`${base}/${rutaCodificar(ruta)}`);
  if (!r.ok) throw new Error(`HTTP ${r.status}`);
  return r.arrayBuffer();
}

// Milliseconds to decode the whole file: 'salto' in one call (a seek to its end), 'cuadros' one
// call per display frame at 60 frames a second, each changed picture copied to the canvas.
function medirUna(datos: ArrayBuffer, modo: Modo, lienzo: CanvasRenderingContext2D) {
  const t0 = performance.now();
  const d = new DecodificadorCdg(datos);
  const duracion = d.total / 300;
  let copias = 0;
  if (modo === 'salto') {
    d.dibujar(duracion);
    lienzo.putImageData(d.imageData as ImageData, 0, 0);
    copias = 1;
  } else {
    const cuadros = Math.ceil(duracion * CUADROS_POR_SEGUNDO);
    for (let i = 0; i <= cuadros; i++) {
      if (d.dibujar(i / CUADROS_POR_SEGUNDO) && modo === 'cuadros') {
        const z = d.zona;
        lienzo.putImageData(d.imageData as ImageData, 0, 0, z.x, z.y, z.ancho, z.alto);
        copias += 1;
      }
    }
  }
  // Reading one pixel back makes the canvas finish its work inside the measurement.
  lienzo.getImageData(0, 0, 1, 1);
  return { ms: performance.now() - t0, paquetes: d.total, copias };
}

async function medir(ruta: string, modo: Modo, veces: number) {
  const datos = await bytesDe(ruta);
  const lienzo = (document.getElementById('lienzo') as HTMLCanvasElement).getContext('2d')!;
  const vueltas = [];
  for (let i = 0; i < veces; i++) vueltas.push(medirUna(datos, modo, lienzo));
  return vueltas;
}

window.__bancoCdg = { medir };
