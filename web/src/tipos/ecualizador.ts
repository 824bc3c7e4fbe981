// The equaliser settings: three bands in dB and the loudness normaliser. They live in the
// page's local storage, not in the settings record.
export interface AjustesEcualizador {
  bajos: number;
  medios: number;
  agudos: number;
  normalizar: boolean;
}
