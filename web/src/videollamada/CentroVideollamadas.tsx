import { useEffect, useState } from 'react';
import { usarDialogo } from '../comun/usarDialogo';

// Placeholder of the video-call hub: it answers its window event with a plain notice that
// calls are not in this build yet.
export function CentroVideollamadas() {
  const [abierto, setAbierto] = useState(false);
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, () => setAbierto(false));

  useEffect(() => {
    const abrir = () => setAbierto(true);
    window.addEventListener('ruk:videollamada', abrir);
    return () => window.removeEventListener('ruk:videollamada', abrir);
  }, []);

  if (!abierto) return null;
  return (
    <div className="kv-modal-fondo" {...propsFondo}>
      <div className="kv-modal" role="dialog" aria-modal="true" aria-labelledby="vc-titulo" ref={refPanel}>
        <h2 id="vc-titulo">Videollamadas</h2>
        <p>Las videollamadas todavía no están disponibles en esta versión.</p>
        <button type="button" className="btn-oro" onClick={() => setAbierto(false)}>
          Cerrar
        </button>
      </div>
    </div>
  );
}
