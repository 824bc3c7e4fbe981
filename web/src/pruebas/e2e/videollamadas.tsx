// Test-only page: the video-call screens on their own, for Chromium (which has peer
// connections) served by the fake account server on the same origin as its call service.
// The same root the program mounts in its main view, with a button that opens the hub.
import '../../shell';
import 'bootstrap-icons/font/bootstrap-icons.css';
import '../../app/estilos.css';
import { createRoot } from 'react-dom/client';
import { EVENTO_VIDEOLLAMADA, eventoEmitir } from '../../comun/eventos';
import { CentroVideollamadas } from '../../videollamada/CentroVideollamadas';

const elemento = document.getElementById('root');
if (elemento) {
  createRoot(elemento).render(
    <div className="app vc-pagina">
      <button
        type="button"
        className="btn-oro vc-pagina-abrir"
        onClick={() => eventoEmitir(EVENTO_VIDEOLLAMADA)}
      >
        <i className="bi bi-camera-video-fill" aria-hidden="true" /> Videollamadas
      </button>
      <CentroVideollamadas />
    </div>,
  );
}
