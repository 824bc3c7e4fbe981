import { useEffect, useRef, useState } from 'react';
import type { EntradaHistorial } from './registros';
import { codigoParaPersonas, duracionTexto, fechaTexto } from './formatos';
import { textoErrorVc, vc } from './servicio';

export function PestanaRecientes({ setAviso }: { setAviso: (texto: string) => void }) {
  const [historial, setHistorial] = useState<EntradaHistorial[] | null>(null);
  const refAviso = useRef(setAviso);
  refAviso.current = setAviso;

  useEffect(() => {
    let vivo = true;
    vc.historial().then(
      (r) => vivo && setHistorial(Array.isArray(r?.historial) ? r.historial : []),
      (e) => vivo && refAviso.current(textoErrorVc(e)),
    );
    return () => {
      vivo = false;
    };
  }, []);

  if (historial === null) return null;
  if (historial.length === 0) return <p className="vc-vacio">Aún no has hecho videollamadas.</p>;
  return (
    <ul className="vc-lista">
      {historial.map((h, i) => {
        const con = Array.isArray(h.con) && h.con.length > 0 ? `Con ${h.con.join(', ')}` : 'Sin más participantes';
        return (
          <li key={i} className="vc-reciente">
            <i className="bi bi-clock-history" aria-hidden="true" />
            <div className="vc-contacto-texto">
              <b>{h.titulo || codigoParaPersonas(h.codigo)}</b>
              <small>
                {con}
                {h.segundos ? ` · ${duracionTexto(h.segundos)}` : ''}
              </small>
            </div>
            <small className="vc-fecha">{fechaTexto(h.fecha)}</small>
          </li>
        );
      })}
    </ul>
  );
}
