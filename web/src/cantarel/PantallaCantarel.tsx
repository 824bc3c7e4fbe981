import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { Categoria, Pista } from '../tipos/catalogo';
import type { Tarifas } from '../tipos/tarifas';
import { textoProgreso, type Progreso } from '../puente/progreso';
import { numeroEsMx } from '../comun/formato';
import { skinResolver } from './skins';

export interface PropsPantallaCantarel {
  ajustes: Ajustes;
  pistas: Pista[];
  categorias: Categoria[];
  cargando: boolean;
  error: string | null;
  fuente: 'local' | 'servidor';
  progreso: Progreso;
  creditos: number;
  favoritosIniciales: string[];
  onCreditos: (n: number) => void;
  costoCredito: number;
  tarifas: Tarifas | null;
  onGuardarPreferencias: (parcial: AjustesParciales) => void;
  onRecargar: () => void;
  activa: boolean;
}

// Placeholder of the jukebox screen: it shows the loaded catalogue's state as it is, and says
// plainly that browsing and playing are not in this build yet.
export function PantallaCantarel(props: PropsPantallaCantarel) {
  const { ajustes, pistas, categorias, cargando, error, fuente, progreso, onRecargar } = props;
  return (
    <section
      id="pantalla-cantarel"
      className="kv kv-ranura"
      data-skin={skinResolver(ajustes.skin)}
      data-ranura="cantarel"
      aria-label="Rockola"
    >
      <div className="kv-ranura-panel">
        <img className="kv-ranura-logo" src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
        <h1 className="kv-ranura-titulo">Tu cantarel</h1>
        <p className="kv-ranura-fuente">
          {fuente === 'local' ? 'Música de este equipo' : 'Catálogo del servidor Ondal'}
        </p>
        {cargando ? (
          <p className="kv-ranura-estado" role="status">
            {progreso.fase} · {textoProgreso(progreso)}
          </p>
        ) : error ? (
          <div className="kv-ranura-error" role="alert">
            <p>{error}</p>
            <button type="button" className="btn-oro" onClick={onRecargar}>
              Reintentar
            </button>
          </div>
        ) : (
          <p className="kv-ranura-estado" role="status">
            {numeroEsMx(pistas.length)} canciones en {numeroEsMx(categorias.length)} bloques
          </p>
        )}
        <p className="kv-ranura-nota">
          La lista de canciones y el reproductor todavía no están disponibles en esta versión.
        </p>
        <p className="kv-ranura-pie">
          Pulsa <kbd>M</kbd> para abrir el Centro de control.
        </p>
      </div>
    </section>
  );
}
