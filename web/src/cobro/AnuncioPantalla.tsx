import { useEffect, useState } from 'react';
import { EVENTO_ANUNCIO, eventoEscuchar, type DetalleAnuncio } from '../comun/eventos';
import { usarDialogo } from '../comun/usarDialogo';
import type { Teclado } from '../tipos/ajustes';
import type { IdAccion } from '../teclado/acciones';
import { accionDeTecla, tecladoPredeterminado } from '../teclado/teclas';
import './cobro.css';

const segundosDe = (a: DetalleAnuncio) => (typeof a.duracion === 'number' && Number.isFinite(a.duracion) ? a.duracion : 0);

// The keys that act while an advertisement shows: the coin signals and the operator's own.
const PASAN_BAJO_ANUNCIO: ReadonlySet<IdAccion> = new Set<IdAccion>([
  'monedero1',
  'monedero2',
  'historial',
  'reiniciar',
  'configuracion',
  'cerrar',
  'apagar',
]);

export interface PropsAnuncioPantalla {
  // The jukebox is in front: only then does the advertisement hold the keys.
  activa?: boolean;
  teclado?: Teclado;
}

// The server advertisement over the whole window while a song start waits for it: each new
// one replaces the one on show; it ends after its seconds, or at once when its image fails.
// While it shows it takes the keys before the page, as a dialog would (the page does not count
// it as one), and keeps a guest's: an arrow would move the hidden list and the accept key open
// a confirmation under it, for a song nobody saw.
export function AnuncioPantalla({ activa = true, teclado }: PropsAnuncioPantalla) {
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

  const { refPanel } = usarDialogo<HTMLDivElement>(!!anuncio && activa, () => {}, {
    cerrarConEscape: false,
    cerrarConFondo: false,
    esDialogo: false,
    alTeclear: (e) => {
      const accion = accionDeTecla(e, teclado ?? tecladoPredeterminado());
      if (accion && PASAN_BAJO_ANUNCIO.has(accion)) return;
      e.preventDefault();
      e.stopPropagation();
    },
  });

  if (!anuncio) return null;
  const terminar = () => {
    anuncio.fin();
    setAnuncio((a) => (a === anuncio ? null : a));
  };
  const titulo = typeof anuncio.titulo === 'string' && anuncio.titulo ? anuncio.titulo : 'Anuncio';
  return (
    <div ref={refPanel} className="anuncio-pantalla" role="img" aria-label={titulo}>
      <img src={anuncio.url} alt="" onError={terminar} />
      {/* The length as a plain property: a custom one inline on a new element each time stays
          in the web view's memory. */}
      <div className="anuncio-barra" style={{ animationDuration: `${segundosDe(anuncio)}s` }} />
    </div>
  );
}
