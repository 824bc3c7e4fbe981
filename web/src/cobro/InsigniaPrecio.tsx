import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';

export interface PropsInsigniaPrecio {
  ajustes: Ajustes;
  tarifas: Tarifas | null;
  creditos: number;
  costo: number;
  local: boolean;
  pistas: number;
  activa: boolean;
}

// Slot of the footer's price badge (paid play): balance and prices come with that subsystem.
export function InsigniaPrecio(_props: PropsInsigniaPrecio) {
  return null;
}
