import { useRef, useState } from 'react';
import type { PanelBar } from './usarPanelBar';
import type { Bloqueada } from '../tipos/panel';
import { propsOcupado } from '../comun/ocupado';
import { usarFocoTrasQuitar } from '../comun/usarFocoTrasQuitar';
import { Icono } from '../comun/Icono';
import { cantidadEsMx } from '../comun/formato';
import { TarjetaBar, Vacio } from './piezas';

export function SeccionBloqueadas({ p }: { p: PanelBar }) {
  const bloqueadas = p.control?.bloqueadas ?? [];
  const ocupado = p.ocupado !== '';
  const [desbloqueando, setDesbloqueando] = useState<Bloqueada['id'] | null>(null);
  const refLista = useRef<HTMLUListElement>(null);
  const refBloquear = useRef<HTMLButtonElement>(null);
  const focoTrasQuitar = usarFocoTrasQuitar(refLista, 'button', refBloquear, bloqueadas.map((b) => b.id).join('\n'));
  return (
    <TarjetaBar titulo="Canciones bloqueadas" subtitulo={cantidadEsMx(bloqueadas.length, 'restricción', 'restricciones')} icono="shield-x">
      <form
        className="bar-formulario bar-formulario-linea"
        aria-label="Bloquear canción"
        onSubmit={(e) => {
          e.preventDefault();
          p.bloquear();
        }}
      >
        <label className="bar-campo">
          <span>Título de la canción</span>
          <input
            type="text"
            required
            maxLength={255}
            placeholder="Escribe el título exacto"
            value={p.titulo}
            onChange={(e) => p.fijar({ titulo: e.target.value })}
          />
        </label>
        <button type="submit" className="bar-btn bar-btn-principal" ref={refBloquear} {...propsOcupado(ocupado, p.ocupado === 'bloquear')}>
          <Icono nombre="slash-circle" /> <span>Bloquear canción</span>
        </button>
      </form>
      {bloqueadas.length === 0 ? (
        <Vacio>No hay canciones bloqueadas para esta cuenta.</Vacio>
      ) : (
        <ul className="bar-lista bar-bloqueadas" ref={refLista}>
          {bloqueadas.map((b, posicion) => (
            <li key={b.id}>
              <span className="bar-lista-texto">{b.title}</span>
              <button
                type="button"
                className="bar-btn bar-btn-chico"
                {...propsOcupado(ocupado, p.ocupado === 'desbloquear' && desbloqueando === b.id)}
                onClick={() => {
                  if (ocupado) return;
                  setDesbloqueando(b.id);
                  focoTrasQuitar(posicion);
                  p.desbloquear(b);
                }}
              >
                <Icono nombre="unlock" /> <span>Desbloquear</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </TarjetaBar>
  );
}
