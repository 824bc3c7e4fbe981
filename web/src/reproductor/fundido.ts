// The fade level of a track at position t of duration d with a fade of n seconds: a ramp up
// from silence over at most 2 s, a ramp down to silence over the last n s. Short tracks
// (at most three fades long) and unknown durations play without fade.
export function gananciaFundido(t: number, d: number, n: number): number {
  if (!(n > 0) || !Number.isFinite(d) || d <= 3 * n) return 1;
  const entrada = Math.min(1, t / Math.min(n, 2));
  const salida = Math.min(1, Math.max(0, (d - t) / n));
  return Math.min(entrada, salida);
}
