// The external screen's window as the main window manages it: the monitors it can go to, and
// opening, moving and closing the window "pantalla".
import {
  monitorActual,
  monitoresDisponibles,
  ventanaActual,
  ventanasAbiertas,
  VentanaWeb,
  type Monitor,
} from '../shell';
import { esAndroid } from '../puente/equipo';
import { VENTANA_PANTALLA } from './proyeccion';

export interface EntradaPantalla {
  id: string;
  nombre: string;
  // The monitor of the main window.
  actual: boolean;
}

export const TEXTO_DESCONECTADA = 'La pantalla seleccionada se desconectó. Actualiza la lista.';
export const TEXTO_ANDROID =
  'La salida independiente a otro monitor está disponible en Linux, macOS y Windows. En Android usa las opciones de transmisión del sistema.';

// Name and physical position: two monitors never share both.
export function idMonitor(m: Monitor): string {
  return `${m.name || 'Pantalla'}:${m.position.x},${m.position.y}`;
}

export function entradasPantallas(monitores: Monitor[], actual: Monitor | null): EntradaPantalla[] {
  const idActual = actual ? idMonitor(actual) : null;
  return monitores.map((m, i) => ({
    id: idMonitor(m),
    nombre: `${m.name || `Pantalla ${i + 1}`} · ${m.size.width} × ${m.size.height}`,
    actual: idMonitor(m) === idActual,
  }));
}

export async function pantallasListar(): Promise<EntradaPantalla[]> {
  if (await esAndroid()) return [];
  const [monitores, actual] = await Promise.all([monitoresDisponibles(), monitorActual()]);
  return entradasPantallas(monitores, actual);
}

export async function pantallaAbierta(): Promise<boolean> {
  if (await esAndroid()) return false;
  return (await ventanasAbiertas()).includes(VENTANA_PANTALLA);
}

// Opens the window on that monitor, or moves it there, full screen; the focus stays on "main".
export async function pantallaAbrir(id: string): Promise<void> {
  if (await esAndroid()) throw TEXTO_ANDROID;
  const monitor = (await monitoresDisponibles()).find((m) => idMonitor(m) === id);
  if (!monitor) throw TEXTO_DESCONECTADA;
  const { x, y } = monitor.position;
  const { width, height } = monitor.size;
  const escala = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const ventana = (await pantallaAbierta())
    ? new VentanaWeb(VENTANA_PANTALLA)
    : await VentanaWeb.crear(VENTANA_PANTALLA, {
        url: 'index.html?pantalla=1',
        title: 'RukCantarel · Video',
        x: x / escala,
        y: y / escala,
        width: width / escala,
        height: height / escala,
        decorations: false,
        focus: false,
        backgroundColor: '#000000',
      });
  await ventana.pantallaCompleta(false);
  await ventana.posicion(x, y);
  await ventana.tamano(width, height);
  await ventana.pantallaCompleta(true);
  await ventana.mostrar();
  await ventanaActual().enfocar();
}

export async function pantallaCerrar(): Promise<void> {
  if (await pantallaAbierta()) await new VentanaWeb(VENTANA_PANTALLA).cerrar();
}
