import { accionesTeclado, type IdAccion } from '../teclado/acciones';
import { teclasAsignadas } from '../teclado/teclas';
import type { Teclado } from '../tipos/ajustes';

const RESERVADAS_SISTEMA = new Set(['Alt+F4', 'Ctrl+Alt+Delete', 'Ctrl+KeyW', 'Ctrl+KeyR', 'Ctrl+Shift+KeyR']);
const META_SISTEMA = new Set(['Meta+KeyQ', 'Meta+KeyW', 'Meta+KeyH', 'Meta+KeyT', 'Meta+KeyN', 'Meta+KeyM', 'Meta+Space']);

// Why a key combination cannot go to an action, or null when it can.
export function validarAsignacion(combinacion: string, accion: IdAccion, teclado: Teclado): string | null {
  const partes = combinacion.split('+');
  const ultima = partes[partes.length - 1];
  if (ultima === 'Escape' || ultima === 'Tab') return 'Escape y Tab se reservan para cancelar y moverte por los controles.';
  if (META_SISTEMA.has(combinacion) || RESERVADAS_SISTEMA.has(combinacion)) {
    return 'Esta combinación está reservada por el sistema. Elige otra.';
  }
  if (combinacion === 'KeyM' && accion !== 'configuracion') return 'M está reservada para recuperar el acceso a ajustes.';
  const asignadas = teclasAsignadas(teclado);
  const otra = accionesTeclado.find((a) => a.id !== accion && asignadas[a.id] === combinacion);
  if (otra) return `Ya la usa «${otra.nombre}». Quita esa asignación o elige otra tecla.`;
  return null;
}

export interface EntradaPrueba {
  id: number;
  tecla: string;
  codigo: string;
  repetida: boolean;
  accion: string;
}

export const MAXIMO_REGISTRO = 30;

// Newest first, never more than 30.
export function registrarPrueba(registro: readonly EntradaPrueba[], entrada: EntradaPrueba): EntradaPrueba[] {
  return [entrada, ...registro].slice(0, MAXIMO_REGISTRO);
}

// The first action in table order whose key in force is this combination.
export function accionDeCombinacion(combinacion: string, teclado: Teclado): string {
  const asignadas = teclasAsignadas(teclado);
  return accionesTeclado.find((a) => asignadas[a.id] === combinacion)?.nombre ?? 'Sin asignación';
}
