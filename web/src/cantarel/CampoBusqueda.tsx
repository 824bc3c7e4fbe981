import type { KeyboardEvent, Ref } from 'react';
import { ATRIBUTO_CAMPO_INVITADO } from '../teclado/atajo';
import { MAX_BUSQUEDA, teclaEnCampo, type EstadoCampo } from './tecladoPantalla';
import './campoBusqueda.css';

export interface PropsCampoBusqueda {
  ref?: Ref<HTMLDivElement>;
  campo: EstadoCampo;
  etiqueta: string;
  indicacion: string;
  maximo?: number;
  onCambiar: (campo: EstadoCampo) => void;
  onAceptar?: () => void;
}

// A search field drawn in a plain element that handles its keys itself. In the web view a
// real text field that has the focus costs the window tens to hundreds of milliseconds each
// time its text changes, and a guest waits for every letter; the same text in a plain element
// is drawn in the key's own frame. The caret is drawn, and it does not blink: a blink would
// repaint the field twice a second on a window painted without a GPU.
export function CampoBusqueda({ ref, campo, etiqueta, indicacion, maximo = MAX_BUSQUEDA, onCambiar, onAceptar }: PropsCampoBusqueda) {
  const { texto, seleccion } = campo;
  const inicio = Math.min(seleccion.inicio, seleccion.fin, texto.length);
  const fin = Math.min(Math.max(seleccion.inicio, seleccion.fin), texto.length);

  const alTeclear = (e: KeyboardEvent<HTMLDivElement>) => {
    if (onAceptar && e.key === 'Enter' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      onAceptar();
      return;
    }
    const nuevo = teclaEnCampo(campo, e, maximo);
    if (!nuevo) return;
    e.preventDefault();
    if (nuevo !== campo) onCambiar(nuevo);
  };

  return (
    <div
      ref={ref}
      className="em-campo-texto"
      role="searchbox"
      tabIndex={0}
      aria-label={etiqueta}
      aria-placeholder={indicacion}
      {...{ [ATRIBUTO_CAMPO_INVITADO]: '' }}
      onKeyDown={alTeclear}
      // The pointer leaves the caret at the end, where the next letter goes.
      onClick={() => {
        if (inicio !== texto.length || fin !== texto.length) onCambiar({ texto, seleccion: { inicio: texto.length, fin: texto.length } });
      }}
    >
      <span className="em-campo-linea">
        {texto === '' ? (
          <>
            <span className="em-campo-caret" aria-hidden="true" />
            <span className="em-campo-indicacion" aria-hidden="true">
              {indicacion}
            </span>
          </>
        ) : (
          <span className="em-campo-valor">
            {texto.slice(0, inicio)}
            {inicio === fin ? (
              <span className="em-campo-caret" aria-hidden="true" />
            ) : (
              <span className="em-campo-elegido">{texto.slice(inicio, fin)}</span>
            )}
            {texto.slice(fin)}
          </span>
        )}
      </span>
    </div>
  );
}
