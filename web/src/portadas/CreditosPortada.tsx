import type { Portada } from './usarPortadaOnline';

// Slot of the credits popover over an online cover.
export function CreditosPortada(_props: { portada: Portada }) {
  return null;
}
