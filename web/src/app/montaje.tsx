import { createRoot, type Root } from 'react-dom/client';
import { VistaRaiz } from './VistaRaiz';
import { PaginaPantallaExterna } from '../pantalla/PaginaPantallaExterna';

// The window "pantalla" opens the page with "?pantalla=…"; only the parameter's presence counts.
export function esPantallaExterna(consulta: string): boolean {
  return new URLSearchParams(consulta).has('pantalla');
}

// The page's stylesheets as the build links them into index.html: loading without holding the first
// paint (vite.config.ts), each one's media turned to "all" once it has loaded or failed.
const HOJAS = 'link[data-hoja-pagina]';

// Settles once every stylesheet is in, or failed: before that only index.html's loading screen has its
// rules, and anything else React drew would show unstyled. Without those links (development server,
// other pages) the styles come with the script.
export function hojasCargadas(doc: Document = document): Promise<void> {
  const pendientes = Array.from(doc.querySelectorAll<HTMLLinkElement>(HOJAS)).filter((h) => h.media !== 'all');
  // The link's own handlers turn the media first: they were set before these.
  return Promise.all(
    pendientes.map(
      (hoja) =>
        new Promise<void>((listo) => {
          for (const evento of ['load', 'error']) hoja.addEventListener(evento, () => listo(), { once: true });
        }),
    ),
  ).then(() => undefined);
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
