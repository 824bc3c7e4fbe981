import type { KeyboardEvent as EventoTecla, ReactNode } from 'react';
import { usarDialogoAbierto } from '../comun/usarDialogo';
import { Icono } from '../comun/Icono';

interface Props {
  rol: 'dialog' | 'alertdialog';
  icono: string;
  clase?: string;
  etiqueta?: string;
  idTitulo?: string;
  onCerrar: () => void;
  onKeyDown?: (e: EventoTecla) => void;
  children: ReactNode;
}

// The keys card's modal windows over a dimmed screen; a click outside closes them.
export function VentanaTeclas({ rol, icono, clase = '', etiqueta, idTitulo, onCerrar, onKeyDown, children }: Props) {
  usarDialogoAbierto(true);
  return (
    <div className="tk-captura-fondo" onClick={onCerrar}>
      <div
        className={`tk-captura${clase ? ` ${clase}` : ''}`}
        role={rol}
        aria-modal="true"
        aria-label={etiqueta}
        aria-labelledby={idTitulo}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={onKeyDown}
      >
        <span className="aj-icono-caja tk-captura-icono">
          <Icono nombre={icono} />
        </span>
        {children}
      </div>
    </div>
  );
}
