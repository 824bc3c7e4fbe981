import { useState, type MouseEvent } from 'react';
import type { Portada } from '../tipos/portadas';
import { EnlaceExterno } from '../comun/EnlaceExterno';
import './creditos.css';

export function textoTipoPortada(portada: Portada): string {
  return portada.tipo === 'album' ? 'Portada de álbum' : 'Foto del artista';
}

// The credits of an online image, over it: a round button in its lower right corner opens the
// author, licence and source. Clicks inside never reach the image's own handlers beneath.
export function CreditosPortada({ portada }: { portada: Portada }) {
  const [abierto, setAbierto] = useState(false);
  const detener = (e: MouseEvent) => e.stopPropagation();
  return (
    <div className={abierto ? 'pc-creditos pc-creditos-abierto' : 'pc-creditos'} onClick={detener}>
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
        onClick={() => setAbierto((a) => !a)}
      >
        <i className="bi bi-info-lg" aria-hidden="true" />
      </button>
    </div>
  );
}
