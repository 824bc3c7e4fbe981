import { useEffect, useState } from 'react';
import { baseLocal, baseLocalObtener, rutaCodificar } from '../reproductor/medios';
import type { Ajustes, Publicidad } from '../tipos/ajustes';
import './publicidad.css';

export const LOGO_PUBLICIDAD = '/rukcantarel-pro-logo.png';
const INTERVALO_OMISION = 8;
// The pause after the last key or wheel turn that lets the next slide show (ms).
export const PAUSA_TECLAS_MS = 1500;

// The carousel's own copy of the three example slides, for a record without a list.
export const PUBLICIDADES_EJEMPLO: readonly Publicidad[] = [
  { id: 'bebidas', ruta: '/publicidad/bebidas.png', titulo: 'Disfruta el momento', subtitulo: 'Tu lugar, tu música', activo: true },
  { id: 'botanas', ruta: '/publicidad/botanas.png', titulo: 'Algo rico para compartir', subtitulo: 'Pide tus favoritas en la barra', activo: true },
  { id: 'musica', ruta: '/publicidad/musica.png', titulo: 'Tu música, tu momento', subtitulo: 'Elige una canción y disfruta', activo: true },
];

// Seconds per slide: the setting held between 3 and 120, 8 when it is missing.
export function segundosPorAnuncio(intervalo: number | null | undefined): number {
  if (typeof intervalo !== 'number' || Number.isNaN(intervalo)) return INTERVALO_OMISION;
  return Math.min(120, Math.max(3, intervalo));
}

// The page's own pictures as they are; an imported picture through the local media server.
export function urlPublicidad(ruta: string, base: string): string {
  if (ruta.startsWith('/publicidad/')) return ruta;
  return base && ruta ? `${base}/${rutaCodificar(ruta)}` : '';
}

type AjustesCarrusel = Pick<Ajustes, 'publicidadActiva' | 'publicidadIntervalo' | 'publicidadAjuste'> & {
  publicidades?: Publicidad[] | null;
};

// The bar's advertising slides, one at a time in a 16:9 box; the product logo when there is
// nothing to show. The settings card shows the same component over the list being edited.
export function CarruselPublicidad({ ajustes }: { ajustes: AjustesCarrusel }) {
  const anuncios = (ajustes.publicidades ?? PUBLICIDADES_EJEMPLO).filter((p) => p.activo);
  const clave = JSON.stringify(anuncios.map((p) => p.id));
  const activa = ajustes.publicidadActiva !== false;
  const cantidad = anuncios.length;
  const segundos = segundosPorAnuncio(ajustes.publicidadIntervalo);
  // The position belongs to one sequence of ids: another sequence starts at the first slide.
  const [turno, setTurno] = useState({ clave, posicion: 0 });
  const posicion = turno.clave === clave ? turno.posicion : 0;

  useEffect(() => {
    if (!activa || cantidad < 2) return;
    // While a guest browses, the next slide waits for a pause: without a GPU a slide that
    // changes in the frame of a key is painted with all that lies between it and the rows.
    let ultimaTecla = -Infinity;
    const tecla = () => {
      ultimaTecla = Date.now();
    };
    let reloj: ReturnType<typeof setTimeout>;
    const avanzar = () => {
      const falta = ultimaTecla + PAUSA_TECLAS_MS - Date.now();
      if (falta > 0) {
        reloj = setTimeout(avanzar, falta);
        return;
      }
      setTurno((t) => ({ clave, posicion: ((t.clave === clave ? t.posicion : 0) + 1) % cantidad }));
      reloj = setTimeout(avanzar, segundos * 1000);
    };
    reloj = setTimeout(avanzar, segundos * 1000);
    const opciones = { capture: true, passive: true };
    window.addEventListener('keydown', tecla, opciones);
    window.addEventListener('wheel', tecla, opciones);
    return () => {
      clearTimeout(reloj);
      window.removeEventListener('keydown', tecla, opciones);
      window.removeEventListener('wheel', tecla, opciones);
    };
  }, [activa, cantidad, clave, segundos]);

  const anuncio = activa && cantidad > 0 ? anuncios[posicion % cantidad] : null;
  return (
    <div className="publicidad" role="region" aria-label="Publicidad del establecimiento">
      {anuncio ? (
        <PiezaPublicidad key={`${posicion}:${anuncio.id}`} anuncio={anuncio} ajuste={ajustes.publicidadAjuste} />
      ) : (
        <div className="publicidad-pieza">
          <img className="publicidad-logo" src={LOGO_PUBLICIDAD} alt="RukCantarel Pro" />
        </div>
      )}
    </div>
  );
}

// One slide: its picture filling ("cover") or fitting ("contain") the box, with its texts over
// it; the product logo until the picture's address is known or when it fails to load.
export function PiezaPublicidad({ anuncio, ajuste }: { anuncio: Publicidad; ajuste?: string | null }) {
  const [base, setBase] = useState(baseLocal);
  useEffect(() => {
    if (base) return;
    let vivo = true;
    baseLocalObtener()
      .then((b) => {
        if (vivo && typeof b === 'string' && b) setBase(b);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [base]);

  const url = urlPublicidad(anuncio.ruta, base);
  const [fallida, setFallida] = useState('');
  const fallo = url !== '' && fallida === url;
  const conTexto = !fallo && (anuncio.titulo !== '' || anuncio.subtitulo !== '');
  return (
    <div className="publicidad-pieza">
      {url && !fallo ? (
        <img
          className="publicidad-imagen"
          src={url}
          alt={anuncio.titulo || 'Publicidad'}
          style={{ objectFit: ajuste === 'contain' ? 'contain' : 'cover' }}
          onError={() => setFallida(url)}
        />
      ) : (
        <img className="publicidad-logo" src={LOGO_PUBLICIDAD} alt="RukCantarel Pro" />
      )}
      {conTexto && (
        <div className="publicidad-texto">
          {anuncio.titulo && <strong>{anuncio.titulo}</strong>}
          {anuncio.subtitulo && <span>{anuncio.subtitulo}</span>}
        </div>
      )}
    </div>
  );
}
