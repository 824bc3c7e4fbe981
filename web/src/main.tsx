import 'bootstrap-icons/font/bootstrap-icons.css';
import './app/estilos.css';
import { montarPagina } from './app/montaje';

montarPagina();
