import type { ReactNode } from 'react';
import { Icono } from '../comun/Icono';

export interface PropsTarjetaBar {
  titulo: string;
  subtitulo?: string;
  icono: string;
  clase?: string;
  // Beside the title (a link button, a count).
  extra?: ReactNode;
  children?: ReactNode;
}

// One card of the panel, titled for the screen reader as well.
export function TarjetaBar({ titulo, subtitulo, icono, clase = '', extra, children }: PropsTarjetaBar) {
  return (
    <section className={`bar-card${clase ? ` ${clase}` : ''}`} aria-label={titulo}>
      <header className="bar-card-cabecera">
        <span className="bar-card-icono">
          <Icono nombre={icono} />
        </span>
        <div className="bar-card-titulos">
          {/* It takes the focus when its section opens from a control that goes with the old one. */}
          <h2 tabIndex={-1}>{titulo}</h2>
          {subtitulo && <p>{subtitulo}</p>}
        </div>
        {extra}
      </header>
      {children}
    </section>
  );
}

export function Vacio({ children }: { children: ReactNode }) {
  return <p className="bar-vacio">{children}</p>;
}

// Entries worded by the server, each with its date; the empty text when there are none. A list
// that may run long (`desplazable`, its name) scrolls in a box of its own and takes the focus, so
// the arrows read it to its end.
export function ListaConFecha({
  filas,
  vacio,
  desplazable,
}: {
  filas: { texto: string; fecha: string }[];
  vacio: string;
  desplazable?: string;
}) {
  if (filas.length === 0) return <Vacio>{vacio}</Vacio>;
  return (
    <ul
      className={desplazable ? 'bar-lista bar-lista-larga' : 'bar-lista'}
      tabIndex={desplazable ? 0 : undefined}
      aria-label={desplazable}
    >
      {filas.map((f, i) => (
        <li key={i}>
          <span className="bar-lista-texto">{f.texto}</span>
          <span className="bar-lista-fecha">{f.fecha}</span>
        </li>
      ))}
    </ul>
  );
}
