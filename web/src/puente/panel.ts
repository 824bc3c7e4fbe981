import type { Perfil } from '../tipos/cuenta';
import type { Bloqueada, ControlBar, Historial, PanelControl, RespuestaEquipos } from '../tipos/panel';
import { llamar } from './llamar';

// The operator panel: bar settings, history, blocked songs, favourites and the devices.

export const ondalControl = () => llamar<PanelControl>('ondal_control');

export const ondalHistorial = (periodo: string, orden: string) =>
  llamar<Historial>('ondal_historial', { periodo, orden });

export const ondalBloquear = (title: string) => llamar<Bloqueada[]>('ondal_bloquear', { title });

export const ondalDesbloquear = (id: number) => llamar<Bloqueada[]>('ondal_desbloquear', { id });

export const ondalComando = (command: string, value = 50, sesion?: string) =>
  llamar<null>('ondal_comando', { command, value, sesion });

export const ondalFavorito = (path: string) => llamar<string[]>('ondal_favorito', { path });

export const ondalEquipos = () => llamar<RespuestaEquipos>('ondal_equipos');

export const ondalGuardarControl = (control: ControlBar) =>
  llamar<Perfil>('ondal_guardar_control', { ...control });
