import { useEffect } from 'react';

// The incoming-call ring: two sine tones (880 Hz, then 660 Hz 0.22 s later) and a short
// vibration, at once and every 2.2 s. Any failure of the sound or the vibration is ignored.

const CADA_MS = 2200;

function tono(ctx: AudioContext, frecuencia: number, inicio: number): void {
  const osc = ctx.createOscillator();
  const volumen = ctx.createGain();
  osc.type = 'sine';
  osc.frequency.value = frecuencia;
  volumen.gain.setValueAtTime(0, inicio);
  volumen.gain.linearRampToValueAtTime(0.18, inicio + 0.03);
  volumen.gain.linearRampToValueAtTime(0, inicio + 0.2);
  osc.connect(volumen).connect(ctx.destination);
  osc.start(inicio);
  osc.stop(inicio + 0.22);
}

function vibrar(patron: number | number[]): void {
  try {
    navigator.vibrate?.(patron);
  } catch {
    // no vibration on this device
  }
}

// Starts ringing; answers the function that stops it.
function timbrar(): () => void {
  let ctx: AudioContext | null = null;
  try {
    ctx = new AudioContext();
  } catch {
    ctx = null;
  }
  const sonar = () => {
    try {
      if (ctx) {
        const t = ctx.currentTime;
        tono(ctx, 880, t);
        tono(ctx, 660, t + 0.22);
      }
    } catch {
      // a failed tone only means silence
    }
    vibrar([300, 150, 300]);
  };
  sonar();
  const repetir = setInterval(sonar, CADA_MS);
  return () => {
    clearInterval(repetir);
    vibrar(0);
    ctx?.close().catch(() => {});
  };
}

export function usarTimbre(activo: boolean): void {
  useEffect(() => (activo ? timbrar() : undefined), [activo]);
}
