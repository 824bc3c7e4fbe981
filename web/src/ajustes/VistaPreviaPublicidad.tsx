import { useEffect, useState } from 'react';
import { baseLocalObtener, rutaCodificar } from '../reproductor/medios';
import { publicidadesPredeterminadas } from './predeterminados';
import type { Ajustes, Publicidad } from '../tipos/ajustes';

const LOGO = '/rukcantarel-pro-logo.png';

function usarBaseMedios(): string {
  const [base, setBase] = useState('');
  useEffect(() => {
    let vivo = true;
    baseLocalObtener()
      .then((b) => {
        if (vivo && typeof b === 'string') setBase(b);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);
  return base;
}

// One slide as the jukebox draws it: the page's own pictures directly, imported ones from the
// local media server; the product logo until the address is known or when the picture fails.
export function PiezaAnuncio({ anuncio, ajuste }: { anuncio: Publicidad; ajuste?: string }) {
  const base = usarBaseMedios();
  const [fallo, setFallo] = useState(false);
  const propia = anuncio.ruta.startsWith('/publicidad/');
  const src = propia ? anuncio.ruta : base ? `${base}/${rutaCodificar(anuncio.ruta)}` : '';
  useEffect(() => setFallo(false), [src]);
  const ajusteImagen = ajuste === 'contain' ? 'contain' : 'cover';
  const conTexto = !fallo && src && (anuncio.titulo || anuncio.subtitulo);
  return (
    <div className="ad-pieza">
      {src && !fallo ? (
        <img src={src} alt="" style={{ objectFit: ajusteImagen }} onError={() => setFallo(true)} />
      ) : (
        <img src={LOGO} alt="" className="ad-logo" />
      )}
      {conTexto && (
        <div className="ad-textos">
          {anuncio.titulo && <strong>{anuncio.titulo}</strong>}
          {anuncio.subtitulo && <span>{anuncio.subtitulo}</span>}
        </div>
      )}
    </div>
  );
}

// The live preview of the carousel: active slides in order, one at a time.
export function VistaPreviaCarrusel({ ajustes }: { ajustes: Ajustes }) {
  const lista = ajustes.publicidades ?? publicidadesPredeterminadas();
  const activos = lista.filter((p) => p.activo);
  const clave = activos.map((p) => p.id).join('|');
  const [indice, setIndice] = useState(0);
  const segundos = Math.min(120, Math.max(3, ajustes.publicidadIntervalo || 8));
  const mostrar = ajustes.publicidadActiva !== false && activos.length > 0;

  useEffect(() => setIndice(0), [clave]);
  useEffect(() => {
    if (!mostrar || activos.length < 2) return;
    const t = setInterval(() => setIndice((i) => (i + 1) % activos.length), segundos * 1000);
    return () => clearInterval(t);
  }, [mostrar, activos.length, segundos]);

  return (
    <div className="ad-carrusel" aria-label="Vista previa del carrusel">
      {mostrar ? (
        <PiezaAnuncio anuncio={activos[indice % activos.length]} ajuste={ajustes.publicidadAjuste} />
      ) : (
        <div className="ad-pieza">
          <img src={LOGO} alt="" className="ad-logo" />
        </div>
      )}
      {mostrar && activos.length > 1 && (
        <div className="ad-puntos" aria-hidden="true">
          {activos.map((p, i) => (
            <span key={`${p.id}-${i}`} className={i === indice % activos.length ? 'activo' : ''} />
          ))}
        </div>
      )}
    </div>
  );
}
