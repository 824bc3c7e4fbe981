import type { EstadoPortadas, Portada } from '../tipos/portadas';
import { llamar } from './llamar';

// Online covers.

export const portadasEstado = () => llamar<EstadoPortadas>('portadas_estado');

export const portadaBuscar = (artista: string, album: string) =>
  llamar<Portada | null>('portada_buscar', { artista, album });

export const portadaGuardada = (artista: string, album: string) =>
  llamar<Portada | null>('portada_guardada', { artista, album });

export const portadasLimpiar = () => llamar<null>('portadas_limpiar');
