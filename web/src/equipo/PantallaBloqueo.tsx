import { useEffect, useState } from 'react';
import { VentanaWeb } from '../shell';
import type { InformeEquipo } from '../tipos/equipo';

export interface PropsPantallaBloqueo {
  equipo: InformeEquipo;
  onRevisar: () => Promise<unknown>;
  error: string;
}

// The blocked screen, in its plain form: nothing plays while the administrator keeps the
// device blocked.
export function PantallaBloqueo({ equipo, onRevisar, error }: PropsPantallaBloqueo) {
  const [revisando, setRevisando] = useState(false);

  useEffect(() => {
    for (const m of Array.from(document.querySelectorAll<HTMLMediaElement>('audio, video'))) {
      try {
        m.pause();
        m.removeAttribute('src');
        m.load();
      } catch {
        // a media element that cannot be emptied is left as it is
      }
    }
    new VentanaWeb('pantalla').cerrar().catch(() => {});
  }, []);

  const revisar = () => {
    setRevisando(true);
    onRevisar()
      .catch(() => {})
      .finally(() => setRevisando(false));
  };

  return (
    <main id="pantalla-bloqueo" className="bloqueo" data-ranura="bloqueo" aria-labelledby="bloqueo-titulo">
      <h1 id="bloqueo-titulo">Equipo bloqueado</h1>
      <p>{equipo.motivo || 'El administrador bloqueó este equipo.'}</p>
      {(equipo.nombre || equipo.id) && (
        <p className="bloqueo-equipo">
          {equipo.nombre} {equipo.id ? `· ${equipo.id}` : ''}
        </p>
      )}
      <button type="button" className="btn-oro" onClick={revisar} disabled={revisando}>
        Volver a comprobar acceso
      </button>
      {error && (
        <p className="bloqueo-error" role="alert">
          {error}
        </p>
      )}
    </main>
  );
}
