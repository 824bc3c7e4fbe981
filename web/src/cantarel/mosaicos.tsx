import { memo, useRef, useState, type PointerEvent, type ReactNode } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { urlRecurso } from '../reproductor/medios';
import type { Grupo } from './filtros';
import { colorDeNombre, inicialDeNombre } from './skins';
import { textoCanciones } from './explorador';
import { Nombre } from '../comun/Nombre';

// The group tiles of the second and third skins.

export interface PropsMosaico {
  grupo: Grupo;
  posicion: number;
  elegido: boolean;
  saturacion: number;
  luminosidad: number;
  fondoFinal: string;
  ajustes: Ajustes;
  pie?: ReactNode;
  accion?: ReactNode;
  onElegir: (posicion: number) => void;
}

export const Mosaico = memo(function Mosaico(p: PropsMosaico) {
  const { grupo } = p;
  const [fallo, setFallo] = useState(false);
  const src = grupo.portada ? urlRecurso(grupo.portada, grupo.origen, p.ajustes) : '';
  const color = colorDeNombre(grupo.nombre, p.saturacion, p.luminosidad);
  return (
    <div className={p.elegido ? 'kv-mosaico kv-mosaico-elegido' : 'kv-mosaico'}>
      <button
        type="button"
        className="kv-mosaico-boton"
        aria-label={`${grupo.nombre}, ${textoCanciones(grupo.total)}`}
        aria-pressed={p.elegido}
        style={{ background: `linear-gradient(135deg, ${color}, ${p.fondoFinal})` }}
        onClick={() => p.onElegir(p.posicion)}
      >
        <span className="kv-mosaico-inicial" aria-hidden="true">
          {inicialDeNombre(grupo.nombre)}
        </span>
        {src && !fallo && (
          <img className="kv-mosaico-img" src={src} alt="" loading="lazy" onError={() => setFallo(true)} />
        )}
        <span className="kv-mosaico-nombre">
          <span><Nombre texto={grupo.nombre} /></span>
        </span>
        {p.pie}
      </button>
      {p.accion}
    </div>
  );
});

// A horizontal drag of more than 70 px turns a page.
export function usarArrastre(alPasar: (paso: -1 | 1) => void) {
  const inicio = useRef<number | null>(null);
  return {
    onPointerDown: (e: PointerEvent) => {
      inicio.current = e.clientX;
    },
    onPointerUp: (e: PointerEvent) => {
      const x0 = inicio.current;
      inicio.current = null;
      if (x0 === null) return;
      const d = e.clientX - x0;
      if (Math.abs(d) > 70) alPasar(d < 0 ? 1 : -1);
    },
    onPointerCancel: () => {
      inicio.current = null;
    },
  };
}
