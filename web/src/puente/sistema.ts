import type { DatosWifi, EstadoPantallas, EstadoPermisos, EstadoWifi, VueltaPrograma } from '../tipos/sistema';
import { llamar } from './llamar';

// Wi-Fi, power and quit, the window, and the answers for other platforms.

export const wifiAjustesSistema = () => llamar<null>('wifi_ajustes_sistema');

export const wifiOperacion = (accion: string, datos?: DatosWifi) =>
  llamar<EstadoWifi>('wifi_operacion', { accion, ...(datos ?? {}) });

export const sistemaAccion = (accion: string) => llamar<null>('sistema_accion', { accion });

// Null unless this run began after the last one died of a fault.
export const vueltaLeer = () => llamar<VueltaPrograma | null>('vuelta_leer');

export const ventanaPantallaCompleta = () => llamar<boolean>('ventana_pantalla_completa');

export const permisosOperacion = (accion: string, permiso?: string) =>
  llamar<EstadoPermisos>('permisos_operacion', { accion, permiso });

export const pantallasInalambricas = (accion: string, url?: string) =>
  llamar<EstadoPantallas>('pantallas_inalambricas', { accion, url });

export const dispositivoKiosco = (activar: boolean) => llamar<null>('dispositivo_kiosco', { activar });
