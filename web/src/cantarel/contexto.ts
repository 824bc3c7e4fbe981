import type { Ajustes } from '../tipos/ajustes';
import type { Categoria, Pista } from '../tipos/catalogo';
import type { Progreso } from '../puente/progreso';
import type { IndiceCatalogo } from '../catalogo/indice';
import type { Conteo } from '../catalogo/normalizar';
import type { IdAccion } from '../teclado/acciones';
import type { Reproductor } from '../reproductor/usarReproductor';
import type { SolicitudReproduccion } from './ConfirmarReproduccion';
import type { Grupo, TipoBrindex, TipoQuelmar, VistaQuelmar } from './filtros';
import type { AccionConfirmar, ModoExplorador, Pestana } from './navegacion';
import type { IdSkin } from './skins';

// The state of the jukebox view that the guest changes.
export interface EstadoVista {
  pestana: Pestana;
  artista: string | null;
  genero: string | null;
  letra: string | null;
  busqueda: string;
  seleccion: number;
  grupoClave: string | null;
  vista: VistaQuelmar;
  tipo: TipoQuelmar | null;
  tipoBrindex: TipoBrindex;
  buscando: boolean;
  explorador: ModoExplorador | null;
  buscadorAbierto: boolean;
  solicitud: SolicitudReproduccion | null;
}

export const ESTADO_INICIAL: EstadoVista = {
  pestana: 'todo',
  artista: null,
  genero: null,
  letra: null,
  busqueda: '',
  seleccion: 0,
  grupoClave: null,
  vista: 'general',
  tipo: null,
  tipoBrindex: 'musica',
  buscando: false,
  explorador: null,
  buscadorAbierto: false,
  solicitud: null,
};

export type CambioVista = Partial<EstadoVista>;

// Everything a skin's body draws from and acts through.
export interface ContextoVista {
  skin: IdSkin;
  ajustes: Ajustes;
  fuente: 'local' | 'servidor';
  cargando: boolean;
  // Why there is no catalogue: its load's failure (null when none), said with comun/errores.ts.
  error: unknown;
  progreso: Progreso;
  onRecargar: () => void;
  activa: boolean;
  base: string;
  medio: HTMLMediaElement | null;
  e: EstadoVista;
  cambiar: (c: CambioVista) => void;
  rep: Reproductor;
  indice: IndiceCatalogo;
  categorias: Categoria[];
  generos: Conteo[];
  totalFiltradas: number;
  grupos: Grupo[];
  grupoIndice: number;
  grupoElegido: Grupo | null;
  // Rows of the catalogue list (at most 400) and the list shown (the queue in its tab).
  lista: Pista[];
  listaActual: Pista[];
  seleccion: number;
  pistaElegida: Pista | null;
  favoritos: ReadonlySet<string>;
  descargas: ReadonlySet<string>;
  pedidosUrl: string | null;
  tituloVista: string;
  pedirTocar: (p: Pista) => void;
  abrirConfirmacion: (accion: AccionConfirmar, pista?: Pista | null) => void;
  bloqueMover: (paso: -1 | 1) => void;
  // A key action, the same path as the keys (the on-screen arrows use it).
  navegar: (accion: IdAccion) => void;
  favoritoAlternar: (p: Pista) => void;
  abrirExplorador: (modo: ModoExplorador) => void;
  abrirBuscador: () => void;
  elegirGrupo: (i: number) => void;
  verTodo: () => void;
}
