import { createRoot, type Root } from 'react-dom/client';
import { VistaRaiz } from './VistaRaiz';
import { PaginaPantallaExterna } from '../pantalla/PaginaPantallaExterna';

// The window "pantalla" opens the page with "?pantalla=…"; only the parameter's presence counts.
export function esPantallaExterna(consulta: string): boolean {
  return new URLSearchParams(consulta).has('pantalla');
}

let raizCreada: Root | null = null;

export function montarPagina(doc: Document = document, consulta: string = window.location.search): Root | null {
  if (raizCreada) return raizCreada;
  const elemento = doc.getElementById('root');
  if (!elemento) return null;
  raizCreada = createRoot(elemento);
  raizCreada.render(esPantallaExterna(consulta) ? <PaginaPantallaExterna /> : <VistaRaiz />);
  return raizCreada;
}
