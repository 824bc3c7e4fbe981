// The shell module first: it installs the entry points the program calls into the page.
import './shell';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './app/estilos.css';
import { hojasCargadas, montarPagina } from './app/montaje';

void hojasCargadas().then(() => montarPagina());
