import type { Pista } from '../tipos/catalogo';
import type { Descarga, EstadoCacheAudio } from '../tipos/descargas';
import { llamar } from './llamar';
import { canalProgreso, type ManejadorProgreso } from './progreso';

// The local media server, server tracks through it, the offline downloads, the audio cache
// and the copy of a track.

export const streamBase = () => llamar<string>('stream_base');

export const streamRemoto = (ruta: string) => llamar<string>('stream_remoto', { ruta });

export const descargarPista = (ruta: string, titulo: string, artista: string, genero: string) =>
  llamar<number>('descargar_pista', { ruta, titulo, artista, genero });

export const descargasLista = () => llamar<Descarga[]>('descargas_lista');

export const descargasBorrar = (rutas: string[]) => llamar<number>('descargas_borrar', { rutas });

export const audioCacheEstado = () => llamar<EstadoCacheAudio>('audio_cache_estado');

export const audioCacheVaciar = () => llamar<null>('audio_cache_vaciar');

export const pistaExportar = (pista: Pista, destino: string, alProgreso?: ManejadorProgreso) =>
  llamar<string>('pista_exportar', { pista, destino, onProgress: canalProgreso(alProgreso) });
