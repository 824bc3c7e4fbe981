import { useEffect, useRef, useState } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { portadaGuardada } from '../puente/portadas';
import {
  EVENTO_PORTADA_DISPONIBLE,
  EVENTO_PORTADAS_LIMPIADAS,
  EVENTO_SESION_MULTIMEDIA,
  eventoEscuchar,
  type EventoVentana,
} from '../comun/eventos';
import { rutaCodificar, urlRecurso } from '../reproductor/medios';
import { datosDePortada } from '../portadas/datosDePortada';
import type { Portada } from '../tipos/portadas';
import { CreditosPortada } from '../portadas/CreditosPortada';
import { esPortada } from '../portadas/buscarPortadaEnPagina';
import { Nombre } from '../comun/Nombre';
import './tarjetas.css';

export const SIN_PORTADA = '/artista-sin-portada.png';

// Events after which a saved cover may have appeared, gone, or moved to a new address.
const EVENTOS_RECARGA: readonly EventoVentana<unknown>[] = [
  EVENTO_PORTADA_DISPONIBLE,
  EVENTO_PORTADAS_LIMPIADAS,
  EVENTO_SESION_MULTIMEDIA,
];

export interface PropsTarjetaPortada {
  pista?: Pista | null;
  nombre: string;
  detalle: string;
  ajustes: Ajustes;
  base: string;
  onElegir: () => void;
  seleccionada?: boolean;
}

// The card of an artist or a track: its own cover, else the cover found online earlier and
// kept on disk, else the placeholder. Nothing is asked before the card comes near the screen.
export function TarjetaPortada({ pista, nombre, detalle, ajustes, base, onElegir, seleccionada }: PropsTarjetaPortada) {
  const ref = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(() => typeof IntersectionObserver === 'undefined');
  const [recarga, setRecarga] = useState(0);
  const [guardada, setGuardada] = useState<{ clave: string; portada: Portada | null } | null>(null);
  const [fallidas, setFallidas] = useState<ReadonlySet<string>>(() => new Set());

  useEffect(() => {
    const el = ref.current;
    if (visible || !el || typeof IntersectionObserver === 'undefined') return;
    const observador = new IntersectionObserver(
      (entradas) => {
        if (entradas.some((e) => e.isIntersecting)) {
          setVisible(true);
          observador.disconnect();
        }
      },
      { rootMargin: '100px' },
    );
    observador.observe(el);
    return () => observador.disconnect();
  }, [visible]);

  useEffect(() => {
    const recargar = () => setRecarga((n) => n + 1);
    const quitar = EVENTOS_RECARGA.map((ev) => eventoEscuchar(ev, recargar));
    return () => quitar.forEach((q) => q());
  }, []);

  const online = ajustes.portadasOnline !== false;
  const { artista, album } = datosDePortada(pista);
  const clave = `${artista}|${album}`;
  useEffect(() => {
    if (!visible || !online || artista === '') return;
    let vivo = true;
    portadaGuardada(artista, album)
      .then((r) => {
        if (vivo) setGuardada({ clave, portada: esPortada(r) ? r : null });
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [visible, online, artista, album, clave, recarga]);

  const propia = pista?.portada ? urlRecurso(pista.portada, pista.origen, ajustes) : '';
  const portadaOnline = base && online && guardada?.clave === clave ? guardada.portada : null;
  const deOnline = portadaOnline ? `${base}/${rutaCodificar(portadaOnline.ruta)}` : '';
  let src = SIN_PORTADA;
  if (propia && !fallidas.has(propia)) src = propia;
  else if (deOnline && !fallidas.has(deOnline)) src = deOnline;

  const alFallar = () => {
    if (src !== SIN_PORTADA) setFallidas((f) => new Set(f).add(src));
  };

  return (
    <div ref={ref} className={seleccionada ? 'em-tarjeta em-tarjeta-elegida' : 'em-tarjeta'}>
      <button type="button" className="em-tarjeta-boton" aria-pressed={seleccionada} onClick={onElegir}>
        <span className="em-tarjeta-portada">
          {/* A card given another track takes a new picture: it never shows the cover it had
              before beside the new name while the new one loads. */}
          <img
            key={pista?.id ?? nombre}
            src={src}
            alt={`Portada de ${pista?.artista || nombre}`}
            loading="lazy"
            decoding="async"
            draggable={false}
            onError={alFallar}
          />
        </span>
        <span className="em-tarjeta-nombre"><Nombre texto={nombre} /></span>
        <span className="em-tarjeta-detalle"><Nombre texto={detalle} /></span>
      </button>
      {src === deOnline && portadaOnline && (
        <span className="em-tarjeta-creditos">
          <CreditosPortada portada={portadaOnline} />
        </span>
      )}
    </div>
  );
}
