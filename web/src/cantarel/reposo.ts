// How long the jukebox waits untouched before the idle screen covers it.

const REPOSO_PREDETERMINADO = 10;
const REPOSO_MAXIMO = 3600;

// Seconds of the setting portadaReposoSegundos: 10 when missing, held within 0..3600; 0
// switches the idle screen off.
export function segundosReposo(valor: unknown): number {
  if (typeof valor !== 'number' || Number.isNaN(valor)) return REPOSO_PREDETERMINADO;
  return Math.min(REPOSO_MAXIMO, Math.max(0, valor));
}
