import type { InformeEquipo, Ubicacion } from '../tipos/equipo';
import { enAplicacion } from '../comun/plataforma';
import { llamar } from './llamar';

// The device: its stored state, the heartbeat and the location.

export const equipoEstado = () => llamar<InformeEquipo>('equipo_estado');

export const equipoLatido = (metricas: unknown = {}, ubicacion: Ubicacion | null = null) =>
  llamar<InformeEquipo>('equipo_latido', { metricas, ubicacion });

export const equipoUbicacion = () => llamar<Ubicacion>('equipo_ubicacion');

let androidPendiente: Promise<boolean> | null = null;

// Asked once per page, from the device's stored state; a failed question counts as "not
// android", and so does a plain browser.
export function esAndroid(): Promise<boolean> {
  androidPendiente ??= enAplicacion()
    ? equipoEstado()
        .then((e) => e?.so === 'android')
        .catch(() => false)
    : Promise.resolve(false);
  return androidPendiente;
}
