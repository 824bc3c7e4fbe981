import { useEffect, useState } from 'react';
import { EVENTO_ANUNCIO, eventoEscuchar, type DetalleAnuncio } from '../comun/eventos';
import './cobro.css';

const segundosDe = (a: DetalleAnuncio) => (typeof a.duracion === 'number' && Number.isFinite(a.duracion) ? a.duracion : 0);

// The server advertisement over the whole window while a song start waits for it: each new
// one replaces the one on show; it ends after its seconds, or at once when its image fails.
export function AnuncioPantalla() {
  const [anuncio, setAnuncio] = useState<DetalleAnuncio | null>(null);

  useEffect(() => eventoEscuchar(EVENTO_ANUNCIO, (d) => setAnuncio(d)), []);

  useEffect(() => {
    if (!anuncio) return;
    const t = setTimeout(() => {
      anuncio.fin();
      setAnuncio((a) => (a === anuncio ? null : a));
    }, segundosDe(anuncio) * 1000);
    return () => clearTimeout(t);
  }, [anuncio]);

  if (!anuncio) return null;
  const terminar = () => {
    anuncio.fin();
    setAnuncio((a) => (a === anuncio ? null : a));
  };
  const titulo = typeof anuncio.titulo === 'string' && anuncio.titulo ? anuncio.titulo : 'Anuncio';
  return (
    <div className="anuncio-pantalla" role="img" aria-label={titulo}>
      <img src={anuncio.url} alt="" onError={terminar} />
      {/* The length as a plain property: a custom one inline on a new element each time stays
          in the web view's memory. */}
      <div className="anuncio-barra" style={{ animationDuration: `${segundosDe(anuncio)}s` }} />
    </div>
  );
}
