import type { Ajustes } from '../tipos/ajustes';

// Slot of the local advertising carousel; the box it sits in shows the skin's own art.
export function CarruselPublicidad(_props: { ajustes: Ajustes }) {
  return null;
}
