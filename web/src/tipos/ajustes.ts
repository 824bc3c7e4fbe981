// The settings record as the back end stores it in ajustes.json; the page keeps one copy and
// always saves it whole.

export interface Publicidad {
  id: string;
  ruta: string;
  titulo: string;
  subtitulo: string;
  activo: boolean;
}

export interface Teclado {
  habilitado: boolean;
  // Action id → key combination, or null for "no key". Actions missing here keep their default.
  asignaciones: Record<string, string | null>;
  repetirNavegacion: boolean;
  pasoVolumen: number;
  monedero1Unidades: number;
  monedero2Unidades: number;
  intervaloMonedero: number;
}

export interface Ajustes {
  servidor: string;
  token: string;
  usuario: string;
  nombre: string;
  rol: string;
  carpetas: string[];
  volumen: number;
  brilloCantarel: number;
  precioUnidad: string;
  precioDuracionSegundos: number;
  portadaReposoSegundos: number;
  configRemotaVersion: number;
  permisosPreguntados: boolean;
  ambienteActivo: boolean;
  ambienteGenero: string;
  kiosco: boolean;
  logoUrl: string;
  acento: string;
  fundidoSeg: number;
  logoVideo: string;
  silenciado: boolean;
  aleatorio: boolean;
  repetir: string;
  fuente: string;
  cobrarCredito: boolean;
  escucharPanel: boolean;
  tema: string;
  skin: string;
  pantallaExterna: string;
  animarPortada: boolean;
  fondo: string;
  fondoAjuste: string;
  compartirUbicacion: boolean;
  portadasOnline: boolean;
  teclado: Teclado;
  publicidades: Publicidad[];
  publicidadActiva: boolean;
  publicidadIntervalo: number;
  publicidadAjuste: string;
}

// Any subset of the members, as every screen saves it.
export type AjustesParciales = Partial<Ajustes>;

// A file the back end could not use at start (the settings, the identity, the download list,
// the list of guests' requests played here) and moved aside before writing a fresh one, or one
// it cannot save where it is: no copy, and why (archivos_apartados).
export interface ArchivoApartado {
  archivo: string;
  copia: string;
  // How many moved-aside copies of a file the program keeps (the newest); with a copy only.
  copias?: number;
  error?: string;
}
