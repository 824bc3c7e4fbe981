import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { hayDialogoAbierto, usarDialogo } from '../comun/usarDialogo';
import { rutaCodificar, urlRecurso } from '../reproductor/medios';
import { EVENTO_ATAJO, eventoEscuchar } from '../comun/eventos';
import { Nombre } from '../comun/Nombre';
import { usarPortadaOnline } from '../portadas/usarPortadaOnline';
import { CreditosPortada } from '../portadas/CreditosPortada';
import { segundosReposo } from './reposo';
import { SIN_PORTADA } from './TarjetaPortada';
import './reposo.css';

export interface PropsPantallaReposo {
  ajustes: Ajustes;
  pista: Pista | null;
  sonando: boolean;
  activa: boolean;
  base: string;
}

// When nobody has touched the jukebox for a while, the playing song covers the screen; the
// first touch or key gives the jukebox back. A key only uncovers it; a coin, whose key the
// root counts before anything else sees it, uncovers it too.
export function PantallaReposo({ ajustes, pista, sonando, activa, base }: PropsPantallaReposo) {
  const segundos = segundosReposo(ajustes.portadaReposoSegundos);
  const [mostrado, setMostrado] = useState(false);
  const refMostrado = useRef(false);
  const refArmar = useRef<() => void>(() => {});
  const idPista = pista?.id ?? null;

  const ocultar = useCallback(() => {
    refMostrado.current = false;
    setMostrado(false);
  }, []);

  useEffect(() => {
    ocultar();
    if (!activa || idPista === null || !sonando || segundos <= 0) return;
    let temporizador = 0;
    // Where the mouse was last seen: a move that goes nowhere (the view sends one when what
    // lies under a still mouse changes) does not count as a touch.
    let puntero: { x: number; y: number } | null = null;

    const disparar = () => {
      if (refMostrado.current) return;
      if (document.hidden || hayDialogoAbierto()) {
        armar();
        return;
      }
      refMostrado.current = true;
      setMostrado(true);
    };
    const armar = () => {
      window.clearTimeout(temporizador);
      temporizador = window.setTimeout(disparar, segundos * 1000);
    };
    const alTeclear = (e: KeyboardEvent) => {
      if (refMostrado.current) {
        e.preventDefault();
        e.stopImmediatePropagation();
        ocultar();
      }
      armar();
    };
    const alAtajo = (accion: string) => {
      if (accion !== 'monedero1' && accion !== 'monedero2') return;
      if (refMostrado.current) ocultar();
      armar();
    };
    const alRodar = (e: WheelEvent) => {
      if (refMostrado.current) {
        e.preventDefault();
        e.stopImmediatePropagation();
        ocultar();
      }
      armar();
    };
    const alMover = (e: PointerEvent) => {
      const antes = puntero;
      puntero = { x: e.clientX, y: e.clientY };
      const movio = antes ? antes.x !== e.clientX || antes.y !== e.clientY : e.movementX !== 0 || e.movementY !== 0;
      if (refMostrado.current && e.pointerType === 'mouse' && movio) ocultar();
      armar();
    };
    const alPulsar = (e: PointerEvent) => {
      puntero = { x: e.clientX, y: e.clientY };
      armar();
    };

    const captura = { capture: true };
    const rueda = { capture: true, passive: false };
    window.addEventListener('keydown', alTeclear, captura);
    window.addEventListener('wheel', alRodar, rueda);
    window.addEventListener('pointermove', alMover, captura);
    window.addEventListener('pointerdown', alPulsar, captura);
    window.addEventListener('visibilitychange', armar, captura);
    const quitarAtajo = eventoEscuchar(EVENTO_ATAJO, alAtajo);
    refArmar.current = armar;
    armar();
    return () => {
      window.clearTimeout(temporizador);
      window.removeEventListener('keydown', alTeclear, captura);
      window.removeEventListener('wheel', alRodar, rueda);
      window.removeEventListener('pointermove', alMover, captura);
      window.removeEventListener('pointerdown', alPulsar, captura);
      window.removeEventListener('visibilitychange', armar, captura);
      quitarAtajo();
      refArmar.current = () => {};
    };
  }, [activa, idPista, sonando, segundos, ocultar]);

  const cerrar = useCallback(() => {
    ocultar();
    refArmar.current();
  }, [ocultar]);

  if (!mostrado || !pista) return null;
  return <PanelReposo key={pista.id} pista={pista} ajustes={ajustes} base={base} onCerrar={cerrar} />;
}

// The cover's colours as a soft wash behind the panel: a few radial gradients, each in the
// mean colour of one region of the cover, darkened so the text stays readable. Painting
// gradients is cheap, where a blur filter over the whole window would cost a software-painted
// frame dearly on every change beneath it.
const LADO_MUESTRA = 12;
const REGIONES: readonly [number, number, string][] = [
  [0, 0, '12% 15%'],
  [1, 0, '88% 12%'],
  [0, 1, '15% 88%'],
  [1, 1, '85% 85%'],
];

// pixeles: RGBA of a LADO_MUESTRA x LADO_MUESTRA picture.
export function fondoDeTonos(pixeles: ArrayLike<number>): string {
  const mitad = LADO_MUESTRA / 2;
  const capas = REGIONES.map(([rx, ry, donde]) => {
    let r = 0;
    let g = 0;
    let b = 0;
    for (let y = ry * mitad; y < (ry + 1) * mitad; y++) {
      for (let x = rx * mitad; x < (rx + 1) * mitad; x++) {
        const i = (y * LADO_MUESTRA + x) * 4;
        r += pixeles[i];
        g += pixeles[i + 1];
        b += pixeles[i + 2];
      }
    }
    const n = mitad * mitad;
    const tono = (v: number) => Math.round((v / n) * 0.5);
    return `radial-gradient(circle at ${donde}, rgb(${tono(r)} ${tono(g)} ${tono(b)}), transparent 62%)`;
  });
  return [...capas, '#02060e'].join(', ');
}

function usarTonosPortada(src: string): string | null {
  const [fondo, setFondo] = useState<{ src: string; css: string } | null>(null);
  useEffect(() => {
    let vivo = true;
    const img = new Image();
    // The media server allows any origin, so the picture can be read back.
    img.crossOrigin = 'anonymous';
    img.onload = () => {
      if (!vivo) return;
      try {
        const lienzo = document.createElement('canvas');
        lienzo.width = LADO_MUESTRA;
        lienzo.height = LADO_MUESTRA;
        const g = lienzo.getContext('2d');
        if (!g) return;
        g.drawImage(img, 0, 0, LADO_MUESTRA, LADO_MUESTRA);
        setFondo({ src, css: fondoDeTonos(g.getImageData(0, 0, LADO_MUESTRA, LADO_MUESTRA).data) });
      } catch {
        // A picture from a server that does not allow reading it back: the plain background.
      }
    };
    img.src = src;
    return () => {
      vivo = false;
      img.onload = null;
    };
  }, [src]);
  return fondo?.src === src ? fondo.css : null;
}

interface PropsPanelReposo {
  pista: Pista;
  ajustes: Ajustes;
  base: string;
  onCerrar: () => void;
}

// The full-screen panel: cover, title and artist of the song that is playing.
function PanelReposo({ pista, ajustes, base, onCerrar }: PropsPanelReposo) {
  const id = useId();
  const refCerrar = useRef<HTMLButtonElement>(null);
  const { refPanel } = usarDialogo<HTMLDivElement>(true, onCerrar, { cerrarConFondo: false });
  const [fallidas, setFallidas] = useState<ReadonlySet<string>>(() => new Set());

  useLayoutEffect(() => {
    refCerrar.current?.focus();
  }, []);

  const propia = pista.portada ? urlRecurso(pista.portada, pista.origen, ajustes) : '';
  const conPropia = propia !== '' && !fallidas.has(propia);
  const online = ajustes.portadasOnline !== false;
  const busqueda = usarPortadaOnline(pista, online && !conPropia);
  const portadaOnline = busqueda.portada;
  const deOnline = portadaOnline && base ? `${base}/${rutaCodificar(portadaOnline.ruta)}` : '';
  let src = SIN_PORTADA;
  if (conPropia) src = propia;
  else if (online && deOnline && !fallidas.has(deOnline)) src = deOnline;
  const alFallar = () => {
    if (src !== SIN_PORTADA) setFallidas((f) => new Set(f).add(src));
  };
  const animada = ajustes.animarPortada !== false;
  const tonos = usarTonosPortada(src);

  return (
    <div
      ref={refPanel}
      className={animada ? 'em-reposo em-reposo-animado' : 'em-reposo'}
      role="dialog"
      aria-modal="true"
      aria-label="Canción en reproducción"
      style={tonos ? { background: tonos } : undefined}
      onClick={onCerrar}
    >
      <div className="em-reposo-contenido">
        <div className="em-reposo-portada">
          <img src={src} alt={`Portada de ${pista.artista || pista.titulo}`} draggable={false} onError={alFallar} />
          {src === deOnline && portadaOnline && (
            <span className="em-reposo-creditos" onClick={(e) => e.stopPropagation()}>
              <CreditosPortada portada={portadaOnline} />
            </span>
          )}
        </div>
        <div className="em-reposo-datos">
          <p className="em-reposo-ahora">
            <i className="bi bi-soundwave" aria-hidden="true" /> Reproduciendo ahora
          </p>
          <h2 id={`${id}-titulo`} className="em-reposo-titulo">
            <Nombre texto={pista.titulo} />
          </h2>
          {pista.artista && <p className="em-reposo-artista"><Nombre texto={pista.artista} /></p>}
          <p className="em-reposo-pista">Toca la pantalla o pulsa una tecla para volver</p>
        </div>
      </div>
      <button ref={refCerrar} type="button" className="em-reposo-volver" aria-label="Volver a la cantarel">
        <i className="bi bi-arrow-return-left" aria-hidden="true" /> Volver
      </button>
    </div>
  );
}
