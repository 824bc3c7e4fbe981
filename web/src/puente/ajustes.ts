import type { Ajustes, ArchivoApartado, Publicidad } from '../tipos/ajustes';
import { llamar } from './llamar';

// The settings record, the files kept aside at start and the imported images.

export const ajustesLeer = () => llamar<Ajustes>('ajustes_leer');

export const archivosApartados = () => llamar<ArchivoApartado[]>('archivos_apartados');

export const ajustesGuardar = (ajustes: Ajustes) => llamar<Ajustes>('ajustes_guardar', { ajustes });

export const publicidadImportar = (rutas: string[]) => llamar<Publicidad[]>('publicidad_importar', { rutas });

export const fondoImportar = (ruta: string) => llamar<string>('fondo_importar', { ruta });
