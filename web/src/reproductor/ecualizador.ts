import type { AjustesEcualizador } from '../tipos/ecualizador';
import { EVENTO_ECUALIZADOR, eventoEmitir } from '../comun/eventos';

// The equaliser settings live in the page's local storage, not in the settings record.

export type { AjustesEcualizador };

export const CLAVE_ECUALIZADOR = 'ruk-eq';
export const BANDA_MIN = -12;
export const BANDA_MAX = 12;

export const ECUALIZADOR_PLANO: AjustesEcualizador = { bajos: 0, medios: 0, agudos: 0, normalizar: false };

export interface PresetEcualizador {
  id: string;
  nombre: string;
  bajos: number;
  medios: number;
  agudos: number;
}

export const presetsEcualizador: readonly PresetEcualizador[] = [
  { id: 'plano', nombre: 'Plano', bajos: 0, medios: 0, agudos: 0 },
  { id: 'graves', nombre: 'Graves reforzados', bajos: 6, medios: 0, agudos: 1 },
  { id: 'voces', nombre: 'Voces claras', bajos: -2, medios: 4, agudos: 2 },
  { id: 'bar', nombre: 'Bar / ambiente', bajos: 4, medios: 1, agudos: 3 },
  { id: 'brillante', nombre: 'Brillante', bajos: -2, medios: 0, agudos: 6 },
];

// A finite number rounded (halves up) and held within the band's range; anything else is 0.
export function bandaLimitar(valor: unknown): number {
  if (typeof valor !== 'number' || !Number.isFinite(valor)) return 0;
  return Math.min(BANDA_MAX, Math.max(BANDA_MIN, Math.round(valor))) || 0;
}

export function ecualizadorLimpiar(valor: unknown): AjustesEcualizador {
  if (typeof valor !== 'object' || valor === null) return { ...ECUALIZADOR_PLANO };
  const v = valor as Record<string, unknown>;
  return {
    bajos: bandaLimitar(v.bajos),
    medios: bandaLimitar(v.medios),
    agudos: bandaLimitar(v.agudos),
    normalizar: v.normalizar === true,
  };
}

export function ecualizadorLeer(): AjustesEcualizador {
  try {
    const texto = window.localStorage.getItem(CLAVE_ECUALIZADOR);
    return texto === null ? { ...ECUALIZADOR_PLANO } : ecualizadorLimpiar(JSON.parse(texto));
  } catch {
    return { ...ECUALIZADOR_PLANO };
  }
}

// Stores the settings and tells every audio chain of the page at once.
export function ecualizadorGuardar(ajustes: AjustesEcualizador): AjustesEcualizador {
  const limpio = ecualizadorLimpiar(ajustes);
  try {
    window.localStorage.setItem(CLAVE_ECUALIZADOR, JSON.stringify(limpio));
  } catch {
    // A full or refused storage still changes the sound for this session.
  }
  eventoEmitir(EVENTO_ECUALIZADOR, limpio);
  return limpio;
}

export function presetDe(ajustes: AjustesEcualizador): PresetEcualizador | null {
  return (
    presetsEcualizador.find((p) => p.bajos === ajustes.bajos && p.medios === ajustes.medios && p.agudos === ajustes.agudos) ??
    null
  );
}
