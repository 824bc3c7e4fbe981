import './shell';
import { createRoot } from 'react-dom/client';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './app/estilos.css';
import { PantallaCarga } from './app/PantallaCarga';

const raiz = document.getElementById('root');
if (raiz) {
  createRoot(raiz).render(<PantallaCarga />);
}
