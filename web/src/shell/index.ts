// The only module page code imports to reach the back end. Page tests fake the message handler
// under it (pruebas/shellFalso.ts), so this code runs in them too.
import { entregarCanal, terminarCanal, Channel } from './canal';
import { enShell, enviar, FalloConCodigo, FalloSinVeredicto } from './transporte';

export { Channel, enShell, FalloConCodigo, FalloSinVeredicto };

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return enviar(cmd, args) as Promise<T>;
}

// ---- events ----
export interface Evento<T> {
  event: string;
  payload: T;
}
type Oyente = (e: Evento<unknown>) => void;
const oyentes = new Map<string, Set<Oyente>>();

function entregarEvento(evento: string, datos: unknown): void {
  for (const fn of [...(oyentes.get(evento) ?? [])]) fn({ event: evento, payload: datos });
}

export async function listen<T>(evento: string, fn: (e: Evento<T>) => void): Promise<() => void> {
  await invoke('plugin:event|listen', { event: evento });
  const f = fn as Oyente;
  if (!oyentes.has(evento)) oyentes.set(evento, new Set());
  oyentes.get(evento)!.add(f);
  return () => {
    oyentes.get(evento)?.delete(f);
    void invoke('plugin:event|unlisten', { event: evento }).catch(() => {});
  };
}

export async function emit(evento: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event: evento, payload: payload ?? null });
}

export async function emitTo(destino: string, evento: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target: destino, event: evento, payload: payload ?? null });
}

// ---- windows and monitors ----
export interface Monitor {
  name: string | null;
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}

export interface OpcionesVentana {
  url: string;
  title?: string;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  decorations?: boolean;
  focus?: boolean;
  visible?: boolean;
  fullscreen?: boolean;
  backgroundColor?: string;
}

export class VentanaWeb {
  constructor(readonly etiqueta: string) {}

  static async crear(etiqueta: string, opciones: OpcionesVentana): Promise<VentanaWeb> {
    await invoke('plugin:webview|create_webview_window', { label: etiqueta, options: opciones });
    return new VentanaWeb(etiqueta);
  }

  private op(nombre: string, extra: Record<string, unknown> = {}): Promise<void> {
    return invoke(`plugin:window|${nombre}`, { label: this.etiqueta, ...extra });
  }
  cerrar() {
    return this.op('close');
  }
  enfocar() {
    return this.op('set_focus');
  }
  pantallaCompleta(valor: boolean) {
    return this.op('set_fullscreen', { value: valor });
  }
  posicion(x: number, y: number) {
    return this.op('set_position', { value: { x, y } });
  }
  tamano(ancho: number, alto: number) {
    return this.op('set_size', { value: { width: ancho, height: alto } });
  }
  mostrar() {
    return this.op('show');
  }
}

export function etiquetaVentanaActual(): string {
  return (window as unknown as { __rkVentana?: string }).__rkVentana ?? 'main';
}

// After the window's web process was lost (a crash, the memory limit, a kill), the shell loads
// the page again with this marker, so the page knows to pick up where it was. `recientes`
// counts the losses of the last `minutos` minutes, this one included; `espera` is how many
// seconds the shell waited before loading it.
export interface RecuperacionPagina {
  motivo: string;
  recientes: number;
  minutos: number;
  espera: number;
}

export function recuperacionPagina(): RecuperacionPagina | null {
  const r = (window as unknown as { __rkRecuperada?: unknown }).__rkRecuperada;
  if (!r || typeof r !== 'object') return null;
  const { motivo, recientes, minutos, espera } = r as Record<string, unknown>;
  if (typeof motivo !== 'string' || ![recientes, minutos, espera].every(Number.isInteger)) return null;
  return r as RecuperacionPagina;
}

export function ventanaActual(): VentanaWeb {
  return new VentanaWeb(etiquetaVentanaActual());
}

// Labels of the program's open windows.
export function ventanasAbiertas(): Promise<string[]> {
  return invoke('plugin:window|get_all_windows');
}

export function monitoresDisponibles(): Promise<Monitor[]> {
  return invoke('plugin:window|available_monitors', { label: etiquetaVentanaActual() });
}

export function monitorActual(): Promise<Monitor | null> {
  return invoke('plugin:window|current_monitor', { label: etiquetaVentanaActual() });
}

// ---- dialogs and opener ----
export interface FiltroArchivo {
  name: string;
  extensions: string[];
}
export interface OpcionesAbrir {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: FiltroArchivo[];
}

export function abrirDialogo(opciones: OpcionesAbrir = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options: opciones });
}

export function guardarDialogo(opciones: { title?: string; defaultPath?: string; filters?: FiltroArchivo[] } = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { options: opciones });
}

export function mensaje(texto: string, titulo?: string): Promise<void> {
  return invoke('plugin:dialog|message', { message: texto, title: titulo ?? null, buttons: 'Ok' });
}

export async function preguntar(texto: string, titulo?: string): Promise<boolean> {
  const r = await invoke<string>('plugin:dialog|message', { message: texto, title: titulo ?? null, buttons: 'OkCancel' });
  return r === 'Ok';
}

export function abrirExterno(url: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url });
}

// ---- application ----
export const versionApp = () => invoke<string>('plugin:app|version');
export const nombreApp = () => invoke<string>('plugin:app|name');
export const identificadorApp = () => invoke<string>('plugin:app|identifier');

// Entry points the back end calls with evaluated scripts.
if (typeof window !== 'undefined') {
  window.__rkCanal = entregarCanal;
  window.__rkCanalFin = terminarCanal;
  window.__rkEvento = entregarEvento;
  // For automation and diagnostics from outside the bundle.
  (window as unknown as { __rk: unknown }).__rk = { invoke, Channel, listen, emit, emitTo };
}
