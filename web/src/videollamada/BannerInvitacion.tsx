import { useEffect, useRef, useState } from 'react';
import type { Teclado } from '../tipos/ajustes';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import type { Invitacion } from './registros';
import { iniciales } from './formatos';
import { usarDialogoAbierto } from '../comun/usarDialogo';

interface Props {
  invitacion: Invitacion;
  // While the answer to an acceptance is on its way the buttons wait.
  respondiendo: boolean;
  teclado: Teclado;
  onAceptar: () => void;
  onRechazar: (bloquear: boolean) => void;
}

export function BannerInvitacion({ invitacion, respondiendo, teclado, onAceptar, onRechazar }: Props) {
  const [opciones, setOpciones] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  usarDialogoAbierto(true);
  const refTeclado = useRef(teclado);
  refTeclado.current = teclado;

  // The banner is not modal: it takes the arrows (and the operator's moving and accepting keys)
  // only while the focus is on one of its buttons, where it starts.
  useEffect(() => {
    const alTeclear = (e: KeyboardEvent) => {
      const panel = ref.current;
      if (!panel || e.defaultPrevented || !panel.contains(document.activeElement)) return;
      teclaEnDialogo(e, panel, refTeclado.current, 'orden');
    };
    window.addEventListener('keydown', alTeclear, true);
    return () => window.removeEventListener('keydown', alTeclear, true);
  }, []);

  const { nombre, handle } = invitacion.de;
  return (
    <div ref={ref} className="vc-banner" role="alertdialog" aria-label={`Videollamada de ${nombre}`}>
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
