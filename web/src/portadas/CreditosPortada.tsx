import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import type { Portada } from '../tipos/portadas';
import { EnlaceExterno } from '../comun/EnlaceExterno';
import { devolverEnfoque } from '../comun/enfoque';
import './creditos.css';

export function textoTipoPortada(portada: Portada): string {
  return portada.tipo === 'album' ? 'Portada de álbum' : 'Foto del artista';
}

// The credits of an online image, over it: a round button in its lower right corner opens the
// author, licence and source; the button again or Escape closes them. Clicks inside never reach
// the image's own handlers beneath.
export function CreditosPortada({ portada }: { portada: Portada }) {
  const [abierto, setAbierto] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const detener = (e: MouseEvent) => e.stopPropagation();

  // Closed, the focus does not stay on the button: over the jukebox the next accept key would
  // open the credits again instead of playing.
  const cerrar = useCallback(() => {
    const activo = document.activeElement;
    setAbierto(false);
    if (activo && ref.current?.contains(activo)) devolverEnfoque(activo);
  }, []);

  useEffect(() => {
    if (!abierto) return;
    // After the dialogs, which take Escape first while capturing.
    const alTeclear = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      cerrar();
    };
    window.addEventListener('keydown', alTeclear);
    return () => window.removeEventListener('keydown', alTeclear);
  }, [abierto, cerrar]);

  return (
    <div ref={ref} className={abierto ? 'pc-creditos pc-creditos-abierto' : 'pc-creditos'} onClick={detener}>
      {abierto && (
        <div className="pc-creditos-panel">
          <strong>
            {textoTipoPortada(portada)} · {portada.titulo}
          </strong>
          <span>{portada.autor}</span>
          <EnlaceExterno url={portada.licenciaUrl}>{portada.licencia}</EnlaceExterno>
          <EnlaceExterno url={portada.pagina}>Ver fuente · {portada.fuente} ↗</EnlaceExterno>
        </div>
      )}
      <button
        type="button"
        className="pc-creditos-boton"
        aria-label="Créditos de la imagen"
        aria-expanded={abierto}
        onClick={() => (abierto ? cerrar() : setAbierto(true))}
      >
        <i className="bi bi-info-lg" aria-hidden="true" />
      </button>
    </div>
  );
}
