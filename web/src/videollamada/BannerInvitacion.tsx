import { useState } from 'react';
import type { Invitacion } from './registros';
import { iniciales } from './formatos';

interface Props {
  invitacion: Invitacion;
  // While the answer to an acceptance is on its way the buttons wait.
  respondiendo: boolean;
  onAceptar: () => void;
  onRechazar: (bloquear: boolean) => void;
}

export function BannerInvitacion({ invitacion, respondiendo, onAceptar, onRechazar }: Props) {
  const [opciones, setOpciones] = useState(false);
  const { nombre, handle } = invitacion.de;
  return (
    <div className="vc-banner" role="alertdialog" aria-label={`Videollamada de ${nombre}`}>
      <div className="vc-banner-fila">
        <span className="vc-avatar" aria-hidden="true">
          {iniciales(nombre)}
        </span>
        <div className="vc-banner-texto">
          <b>{nombre}</b>
          <span>
            @{handle} · te invita a una videollamada{invitacion.titulo ? ` — ${invitacion.titulo}` : ''}
          </span>
        </div>
      </div>
      <div className="vc-banner-botones">
        <button type="button" className="vc-btn vc-rojo" disabled={respondiendo} onClick={() => onRechazar(false)}>
          <i className="bi bi-telephone-x-fill" aria-hidden="true" /> Rechazar
        </button>
        <button type="button" className="vc-btn vc-verde" disabled={respondiendo} autoFocus onClick={onAceptar}>
          <i className="bi bi-camera-video-fill" aria-hidden="true" /> Aceptar
        </button>
        <button
          type="button"
          className="vc-btn vc-tenue"
          aria-expanded={opciones}
          onClick={() => setOpciones((o) => !o)}
        >
          Más opciones
        </button>
      </div>
      {opciones && (
        <button type="button" className="vc-btn vc-tenue" disabled={respondiendo} onClick={() => onRechazar(true)}>
          Rechazar y bloquear a @{handle}
        </button>
      )}
    </div>
  );
}
