import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import type { Pista } from '../tipos/catalogo';

// Small pieces shared by the three skins.

export type Direccion = 'izq' | 'der' | 'arriba' | 'abajo';

const PUNTOS: Record<Direccion, string> = {
  izq: '6,50 44,12 44,33 94,33 94,67 44,67 44,88',
  der: '94,50 56,12 56,33 6,33 6,67 56,67 56,88',
  arriba: '50,6 88,44 67,44 67,94 33,94 33,44 12,44',
  abajo: '50,94 12,56 33,56 33,6 67,6 67,56 88,56',
};

// The gradient of the large arrows, defined once in the view.
export function DegradadoFlechas() {
  return (
    <svg className="kv-defs" width="0" height="0" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id="kv-degradado-flecha" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#22364f" />
          <stop offset="0.5" stopColor="#0b1728" />
          <stop offset="1" stopColor="#01060d" />
        </linearGradient>
      </defs>
    </svg>
  );
}

// A large arrow button: the one polygon drawn as body, white rim, dark inner rim and a
// running light the style sheet animates.
export function FlechaGrande({ dir, etiqueta, onClick }: { dir: Direccion; etiqueta: string; onClick: () => void }) {
  const p = PUNTOS[dir];
  return (
    <button type="button" className={`kv-flecha kv-flecha-${dir}`} aria-label={etiqueta} title={etiqueta} onClick={onClick}>
      <svg viewBox="0 0 100 100" aria-hidden="true" focusable="false">
        <polygon points={p} fill="url(#kv-degradado-flecha)" stroke="#9fc9f2" strokeWidth="7" strokeLinejoin="round" />
        <polygon
          points={p}
          fill="none"
          stroke="#fff"
          strokeWidth="1.6"
          strokeLinejoin="round"
          transform="translate(-3.3 -3.3) scale(1.07)"
        />
        <polygon
          points={p}
          fill="none"
          stroke="rgba(4, 14, 30, 0.85)"
          strokeWidth="1.4"
          strokeLinejoin="round"
          transform="translate(9.5 9.5) scale(0.84)"
        />
        <polygon className="kv-flecha-luz" points={p} fill="none" stroke="#fff" strokeWidth="2.2" pathLength={100} />
      </svg>
    </button>
  );
}

export type Formato = 'karaoke' | 'video' | 'audio';

export function formatoDe(p: Pista): Formato {
  if (p.karaoke) return 'karaoke';
  return p.tipo === 'video' ? 'video' : 'audio';
}

const NOMBRE_FORMATO: Record<Formato, string> = { karaoke: 'Karaoke', video: 'Video', audio: 'Audio' };
const ICONO_FORMATO: Record<Formato, string> = { karaoke: 'mic-fill', video: 'film', audio: 'music-note-beamed' };

// The coloured square that tells audio, video and karaoke apart.
export function CuadroFormato({ pista }: { pista: Pista }) {
  const f = formatoDe(pista);
  return (
    <span className={`kv-formato kv-formato-${f}`} role="img" aria-label={NOMBRE_FORMATO[f]} title={NOMBRE_FORMATO[f]}>
      <i className={`bi bi-${ICONO_FORMATO[f]}`} aria-hidden="true" />
    </span>
  );
}

export function MarcaDescargada() {
  return (
    <i
      className="bi bi-cloud-check-fill kv-descargada"
      role="img"
      aria-label="Descargada: suena sin internet"
      title="Descargada: suena sin internet"
    />
  );
}

export function LeyendaFormatos({ mayusculas = false }: { mayusculas?: boolean }) {
  const formatos: Formato[] = ['audio', 'video', 'karaoke'];
  return (
    <ul className="kv-leyenda" aria-label="Tipos de canción">
      {formatos.map((f) => (
        <li key={f}>
          <span className={`kv-punto kv-formato-${f}`} aria-hidden="true" />
          {mayusculas ? NOMBRE_FORMATO[f].toUpperCase() : NOMBRE_FORMATO[f]}
        </li>
      ))}
    </ul>
  );
}

// The size of a box, followed as it changes. A box measured while the view was hidden is
// measured again when `visible` turns true: the web view does not always report that change.
export function usarMedida<T extends HTMLElement>(visible = true): [RefObject<T | null>, { ancho: number; alto: number }] {
  const ref = useRef<T | null>(null);
  const [medida, setMedida] = useState({ ancho: 0, alto: 0 });
  const medir = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    setMedida((m) => (m.ancho === r.width && m.alto === r.height ? m : { ancho: r.width, alto: r.height }));
  }, []);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    medir();
    if (typeof ResizeObserver !== 'function') return;
    const o = new ResizeObserver(medir);
    o.observe(el);
    return () => o.disconnect();
  }, [medir]);
  useLayoutEffect(() => {
    if (visible) medir();
  }, [visible, medir]);
  return [ref, medida];
}

// Scrolls a list box so that one of its rows is in view, by the nearest edge. Only the
// list box moves, never the page around it.
export function filaVisible(caja: HTMLElement | null, fila: HTMLElement | null): void {
  if (!caja || !fila) return;
  const c = caja.getBoundingClientRect();
  const f = fila.getBoundingClientRect();
  if (f.top < c.top) caja.scrollTop -= c.top - f.top;
  else if (f.bottom > c.bottom) caja.scrollTop += f.bottom - c.bottom;
}
