export interface PropsControlesRapidos {
  volumen: number;
  silenciado: boolean;
  brillo: number;
  titulo: string;
  sonando: boolean;
  preparando: boolean;
  onVolumen: (v: number) => void;
  onSilenciado: (s: boolean) => void;
  onBrillo: (b: number) => void;
  onPausa: () => void;
}

// Slot of the header's quick controls (volume, mute, brightness, pause); the keys reach the
// same operations meanwhile.
export function ControlesRapidos(_props: PropsControlesRapidos) {
  return null;
}
