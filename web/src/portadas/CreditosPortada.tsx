import type { Portada } from '../tipos/portadas';

// Slot of the credits popover over an online cover.
export function CreditosPortada(_props: { portada: Portada }) {
  return null;
}
