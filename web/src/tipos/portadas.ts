// A cover found by the online cover services (portada_buscar, portada_guardada).
export interface Portada {
  ruta: string;
  titulo: string;
  artista: string;
  tipo: 'artista' | 'album';
  fuente: string;
  pagina: string;
  autor: string;
  licencia: string;
  licenciaUrl: string;
}

// What the cover folder holds and how long the outside services asked to wait (portadas_estado).
export interface EstadoPortadas {
  imagenes: number;
  bytes: number;
  esperaSegundos: number;
}
