import { memo } from 'react';
import { conGuiones } from './guiones';

// Names already given their hyphens, the most recently shown last. A list scrolled through a
// big library shows thousands of names; past this many the one shown longest ago goes.
const GUARDADOS = 2000;
const guardados = new Map<string, string>();

function guionesGuardados(texto: string): string {
  let partido = guardados.get(texto);
  if (partido === undefined) {
    partido = conGuiones(texto);
    if (guardados.size >= GUARDADOS) guardados.delete(guardados.keys().next().value as string);
  } else {
    guardados.delete(texto);
  }
  guardados.set(texto, partido);
  return partido;
}

// A name a guest reads (a title, an artist, a genre, a search): it wraps between words, and a
// word too long for its box breaks between syllables with a hyphen (conGuiones). Every shown
// name goes through here, so each is split once: not again when its screen redraws (the
// footer does on every tick of the clock), nor when it comes back into view.
export const Nombre = memo(function Nombre({ texto }: { texto: string }) {
  return guionesGuardados(texto);
});
