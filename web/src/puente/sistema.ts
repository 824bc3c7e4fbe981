import type { DatosWifi, EstadoPantallas, EstadoPermisos, EstadoWifi, VueltaPrograma } from '../tipos/sistema';
import { llamar } from './llamar';

// Wi-Fi, power and quit, the window, and the answers for other platforms.

export const wifiAjustesSistema = () => llamar<null>('wifi_ajustes_sistema');

export const wifiOperacion = (accion: string, datos?: DatosWifi) =>
  llamar<EstadoWifi>('wifi_operacion', { accion, ...(datos ?? {}) });

export const sistemaAccion = (accion: string) => llamar<null>('sistema_accion', { accion });

// Null unless this run began after the last one died of a fault, and then to the first page
// that asks only.
export const vueltaLeer = () => llamar<VueltaPrograma | null>('vuelta_leer');

// The player's session, kept by the program for a page that comes back (a lost one, or the
// first of a run that came back after a fall): a change of its queue (from `desde`, `quitar`
// tracks give way to `pistas`, the JSON text of an array of tracks, in the program's queue of
// `antes` tracks, or -1 to replace it whole; `sigue`: more parts of it come), and the rest of it
// after the queue's answer; read back whole ({cola, ...the rest}), or null.
export const reproductorCola = (desde: number, quitar: number, antes: number, pistas: string, sigue: boolean) =>
  llamar<null>('reproductor_cola', { desde, quitar, antes, pistas, sigue });
export const reproductorGuardar = (sesion: object) => llamar<null>('reproductor_guardar', { sesion });
export const reproductorLeer = () => llamar<unknown>('reproductor_leer');

export const ventanaPantallaCompleta = () => llamar<boolean>('ventana_pantalla_completa');

export const permisosOperacion = (accion: string, permiso?: string) =>
  llamar<EstadoPermisos>('permisos_operacion', { accion, permiso });

export const pantallasInalambricas = (accion: string, url?: string) =>
  llamar<EstadoPantallas>('pantallas_inalambricas', { accion, url });

export const dispositivoKiosco = (activar: boolean) => llamar<null>('dispositivo_kiosco', { activar });
