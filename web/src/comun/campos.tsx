import type { InputHTMLAttributes, ReactNode } from 'react';
import { frenosLista, propsOcupado } from './ocupado';
import './campos.css';

// The labelled fields and the switch row of the operator's screens. Each screen gives them its
// palette through --campos-borde, --campos-fondo, --campos-tenue, --campos-etiqueta and
// --campos-acento.

// The frame of every labelled field: its label over the control, and an optional help line
// under it.
export function Campo({ etiqueta, ayuda, children }: { etiqueta: string; ayuda?: string; children: ReactNode }) {
  return (
    <label className="campo">
      <span>{etiqueta}</span>
      {children}
      {ayuda && <small>{ayuda}</small>}
    </label>
  );
}

export interface PropsCampoTexto extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  etiqueta: string;
  valor: string | number;
  onChange: (texto: string) => void;
  ayuda?: string;
  // A task runs (the field's form is being sent): the field keeps the focus and its text but
  // takes no typing (ocupado.ts).
  ocupado?: boolean;
}

// A labelled text or number field; every other input attribute goes to the input as given.
export function CampoTexto({ etiqueta, valor, onChange, ayuda, ocupado = false, ...entrada }: PropsCampoTexto) {
  return (
    <Campo etiqueta={etiqueta} ayuda={ayuda}>
      <input
        {...entrada}
        readOnly={entrada.readOnly || ocupado}
        {...propsOcupado(ocupado)}
        value={valor}
        onChange={(e) => onChange(e.target.value)}
      />
    </Campo>
  );
}

export interface PropsCampoLista<T extends string | number> {
  etiqueta: string;
  valor: T;
  opciones: readonly (readonly [T, string])[];
  onChange: (valor: T) => void;
  disabled?: boolean;
  // A task runs: the list keeps the focus but takes no choice (ocupado.ts); enCurso when the
  // task is this list's own.
  ocupado?: boolean;
  enCurso?: boolean;
  id?: string;
  // The accessible name, when it says more than the label (the label by default).
  nombre?: string;
  // Options that show but cannot be chosen.
  desactivadas?: ReadonlySet<T>;
  ayuda?: string;
}

// A labelled drop-down; the chosen option comes back with its own type.
export function CampoLista<T extends string | number>({
  etiqueta, valor, opciones, onChange, disabled, ocupado = false, enCurso = false, id, nombre = etiqueta, desactivadas, ayuda,
}: PropsCampoLista<T>) {
  return (
    <Campo etiqueta={etiqueta} ayuda={ayuda}>
      <select
        id={id}
        aria-label={nombre}
        value={valor}
        disabled={disabled}
        {...propsOcupado(ocupado, enCurso)}
        {...frenosLista(ocupado)}
        onChange={(e) => {
          if (ocupado) return;
          const elegida = opciones.find(([v]) => String(v) === e.target.value);
          if (elegida) onChange(elegida[0]);
        }}
      >
        {opciones.map(([v, texto]) => (
          <option key={v} value={v} disabled={desactivadas?.has(v)}>
            {texto}
          </option>
        ))}
      </select>
    </Campo>
  );
}

export interface PropsFilaInterruptor {
  titulo: string;
  texto: string;
  activo: boolean;
  onChange: (activo: boolean) => void;
  disabled?: boolean;
  // As for CampoLista: the switch keeps the focus but does not turn.
  ocupado?: boolean;
  enCurso?: boolean;
}

// A setting that is on or off: its title and what it does, and the switch.
export function FilaInterruptor({ titulo, texto, activo, onChange, disabled = false, ocupado = false, enCurso = false }: PropsFilaInterruptor) {
  return (
    <label className={`fila-interruptor${disabled || ocupado ? ' deshabilitado' : ''}`}>
      <span className="fila-interruptor-textos">
        <strong>{titulo}</strong>
        <small>{texto}</small>
      </span>
      <input
        type="checkbox"
        role="switch"
        aria-label={titulo}
        checked={activo}
        disabled={disabled}
        {...propsOcupado(ocupado, enCurso)}
        onChange={(e) => {
          if (!ocupado) onChange(e.target.checked);
        }}
      />
      <span className="fila-interruptor-pista" aria-hidden="true" />
    </label>
  );
}
