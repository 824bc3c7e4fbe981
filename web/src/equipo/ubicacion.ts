import type { Ubicacion } from '../tipos/equipo';

// The last location fix the page got (for the heartbeat while sharing is on), and when.
let fijo: Ubicacion | null = null;
let horaMs = 0;

// Stores a fix with the time now, or clears both.
export function guardarUbicacion(u: Ubicacion | null): void {
  fijo = u;
  horaMs = u ? Date.now() : 0;
}

// The stored fix and the time it was stored in ms (0: none).
export function ubicacionGuardada(): { ubicacion: Ubicacion | null; hora: number } {
  return { ubicacion: fijo, hora: horaMs };
}
