import type { Reproductor } from '../reproductor/usarReproductor';

// Commands that reach the jukebox from the operator panel: through the status poll or
// announced after a heartbeat.

// The volume of "volume:N[:…]" (N in percent) as 0..1, or null when N is no number.
export function volumenDeComando(comando: string): number | null {
  const resto = comando.slice('volume:'.length);
  const fin = resto.indexOf(':');
  const n = Number(fin < 0 ? resto : resto.slice(0, fin));
  return Number.isFinite(n) ? Math.min(1, Math.max(0, n / 100)) : null;
}

export function comandoRemoto(comando: string, rep: Pick<Reproductor, 'alternar' | 'siguiente' | 'setVolumen'>): void {
  if (comando === 'play_pause') rep.alternar();
  else if (comando === 'next') rep.siguiente();
  else if (comando.startsWith('volume:')) {
    const v = volumenDeComando(comando);
    if (v !== null) rep.setVolumen(v);
  }
}
