// A read made again after a write whose outcome is unknown (esDesenlaceDesconocido): the page
// shows what the server has, not a guess. It is tried at once and, while it fails, again after
// growing pauses; after the last one it gives up. `seguir` false stops it (the screen that asked
// is gone).
export const PAUSAS_RELECTURA_MS = [0, 2_000, 5_000, 10_000, 20_000] as const;

function pausa(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

// The first answer of `leer`, or null when every attempt failed or `seguir` turned false.
export async function releer<T>(
  leer: () => Promise<T>,
  seguir: () => boolean = () => true,
  pausas: readonly number[] = PAUSAS_RELECTURA_MS,
): Promise<T | null> {
  for (const ms of pausas) {
    if (ms > 0) await pausa(ms);
    if (!seguir()) return null;
    try {
      return await leer();
    } catch {
      // the next attempt, if any
    }
  }
  return null;
}
