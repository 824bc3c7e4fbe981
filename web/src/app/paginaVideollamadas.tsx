// The video-call screens on a page of their own, for a plain browser served together with the
// call service (the tests' fake account server serves it): the same root the program mounts
// in its main view, with a button that opens the hub.
import '../shell';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './estilos.css';
import { createRoot } from 'react-dom/client';
import { CentroVideollamadas, EVENTO_VIDEOLLAMADA } from '../videollamada/CentroVideollamadas';

const elemento = document.getElementById('root');
if (elemento) {
  createRoot(elemento).render(
    <div className="app vc-pagina">
      <button
        type="button"
        className="btn-oro vc-pagina-abrir"
        onClick={() => window.dispatchEvent(new CustomEvent(EVENTO_VIDEOLLAMADA))}
      >
        <i className="bi bi-camera-video-fill" aria-hidden="true" /> Videollamadas
      </button>
      <CentroVideollamadas />
    </div>,
  );
}
