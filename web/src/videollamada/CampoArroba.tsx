import { handleLimpio } from './formatos';

interface Props {
  etiqueta: string;
  placeholder: string;
  valor: string;
  onChange: (handle: string) => void;
  // Most characters kept; null for no limit (the default is a handle's length).
  limite?: number | null;
}

// A user name typed after its @: only what a handle may hold is kept.
export function CampoArroba({ etiqueta, placeholder, valor, onChange, limite }: Props) {
  return (
    <label className="vc-arroba">
      <span aria-hidden="true">@</span>
      <input
        type="text"
        aria-label={etiqueta}
        placeholder={placeholder}
        value={valor}
        onChange={(e) => onChange(handleLimpio(e.target.value, limite))}
      />
    </label>
  );
}
