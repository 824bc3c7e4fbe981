import { useId, useState } from 'react';
import type { Teclado } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { usarDialogo } from '../comun/usarDialogo';
import { Nombre } from '../comun/Nombre';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import type { Tarifas } from '../tipos/tarifas';
import { textoMonto } from '../cobro/InsigniaPrecio';
import type { AccionConfirmar } from './navegacion';

export interface SolicitudReproduccion {
  pista: Pista;
  accion: AccionConfirmar;
}

interface Props {
  solicitud: SolicitudReproduccion;
  costo: number;
  // The unit the price badge shows the cost in ("mxn" for pesos), and the tariffs that say
  // what a credit is in pesos.
  unidad?: string;
  tarifas?: Tarifas | null;
  // The keys in force: a cabinet may move and accept with keys of its own.
  teclado: Teclado;
  // Other things the guest may do with the same track instead, each with its own "yes" button
  // after the main one (queue and VIP while a song plays): a cabinet without the queue keys
  // reaches them with the arrows.
  otras?: readonly AccionConfirmar[];
  onConfirmar: (accion: AccionConfirmar) => void;
  onCancelar: () => void;
}

const TEXTOS: Record<AccionConfirmar, { icono: string; titulo: string; detalle: string; boton: string }> = {
  vip: {
    icono: 'stars',
    titulo: 'Prioridad VIP',
    detalle: 'Será la siguiente, sin interrumpir la música.',
    boton: 'Sí, dar prioridad VIP',
  },
  cola: {
    icono: 'list-ol',
    titulo: 'Añadir a la cola',
    detalle: 'Se añadirá al final de la cola.',
    boton: 'Sí, añadir a la cola',
  },
  tocar: {
    icono: 'play-fill',
    titulo: 'Reproducir canción',
    detalle: 'Reemplazará la canción actual.',
    boton: 'Sí, reproducir',
  },
};

export function textoCosto(costo: number, unidad?: string, tarifas: Tarifas | null = null): string {
  if (costo === 0) return 'Sin cobro';
  return `${textoMonto(costo, unidad, tarifas)} al comenzar`;
}

// Asks before a track is played, queued or put next; the view carries the choice out. The
// focus starts on "Cancelar", so an Enter pressed twice by mistake plays nothing; the arrows
// (and the operator's moving keys) go from one button to the other, as Tab does, so a cabinet
// with arrows and one button can still say yes.
export function ConfirmarReproduccion({
  solicitud,
  costo,
  unidad,
  tarifas = null,
  teclado,
  otras = [],
  onConfirmar,
  onCancelar,
}: Props) {
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCancelar, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, teclado, 'orden'),
  });
  const id = useId();
  const t = TEXTOS[solicitud.accion];
  const { pista } = solicitud;
  const acciones = [solicitud.accion, ...otras.filter((a) => a !== solicitud.accion)];
  // With several choices the detail line tells what the focused one does.
  const [enfocada, setEnfocada] = useState<AccionConfirmar | null>(null);
  const detalle = TEXTOS[enfocada ?? solicitud.accion].detalle;
  return (
    <div className="kv-modal-fondo em-fondo" {...propsFondo}>
      <div
        ref={refPanel}
        className={`em-panel em-confirmar em-${solicitud.accion}`}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={`${id}-titulo`}
        aria-describedby={`${id}-detalle`}
      >
        <div className="em-cabecera">
          <span className="em-icono" aria-hidden="true">
            <i className={`bi bi-${t.icono}`} />
          </span>
          <h2 id={`${id}-titulo`}>{t.titulo}</h2>
        </div>
        <div className="em-pista">
          <p className="em-pista-titulo"><Nombre texto={pista.titulo} /></p>
          {pista.artista && <p className="em-pista-artista"><Nombre texto={pista.artista} /></p>}
        </div>
        <p className="em-detalle" id={`${id}-detalle`}>
          {detalle}
        </p>
        <p className={costo === 0 ? 'em-costo em-costo-libre' : 'em-costo'}>
          {costo !== 0 && <i className="bi bi-coin" aria-hidden="true" />}
          {textoCosto(costo, unidad, tarifas)}
        </p>
        <div className={acciones.length > 1 ? 'em-botones em-botones-lista' : 'em-botones'}>
          <button type="button" className="em-boton em-cancelar" onClick={onCancelar} onFocus={() => setEnfocada(null)}>
            Cancelar
          </button>
          {acciones.map((a) => (
            <button
              key={a}
              type="button"
              className="em-boton em-aceptar"
              onClick={() => onConfirmar(a)}
              onFocus={() => setEnfocada(a)}
            >
              {TEXTOS[a].boton}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
