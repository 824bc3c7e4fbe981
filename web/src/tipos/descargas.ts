// One downloaded track as the back end lists it (descargas_lista).
export interface Descarga {
  ruta: string;
  titulo: string;
  artista: string;
  genero: string;
  bytes: number;
  fecha: number;
}

// What the relay's audio cache holds (audio_cache_estado).
export interface EstadoCacheAudio {
  canciones: number;
  bytes: number;
}
