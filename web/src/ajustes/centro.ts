import type { Dispatch, SetStateAction } from 'react';
import type { Progreso } from '../puente/progreso';
import type { Edicion } from './usarEdicion';
import type { IdSeccion } from './secciones';
import type { Ajustes, AjustesParciales, ArchivoApartado } from '../tipos/ajustes';
import type { CarpetaConProblema, Pista } from '../tipos/catalogo';
import type { Perfil } from '../tipos/cuenta';
import type { EstadoActualizacion } from '../actualizaciones/usarActualizacion';

// What the root view hands the settings screen.
export interface ResumenCatalogo {
  pistas: number;
  categorias: number;
  cargando: boolean;
  error: string | null;
}

export interface PropsVistaAjustes {
  ajustes: Ajustes;
  pistas: Pista[];
  onGuardar: (parcial: AjustesParciales) => Promise<void>;
  onVolver: () => void;
  onAbrirBar: () => void;
  estadoVersion: EstadoActualizacion;
  catalogo: ResumenCatalogo;
  onRecargar: () => Promise<void>;
  // Damaged files kept aside at this start (their copies' paths).
  apartados?: ArchivoApartado[];
}

export interface Verificacion {
  bien: boolean;
  perfil?: Perfil;
  hora: string;
}

export interface UltimaExploracion {
  pistas: number;
  artistas: number;
  // Configured folders the scan could not walk.
  sinLeer: number;
}

type Fijar<T> = Dispatch<SetStateAction<T>>;

// What the settings screen hands each of its sections: the editing machinery, the root's
// inputs, and the screen state that outlives a section change.
export interface Centro extends Edicion {
  raiz: PropsVistaAjustes;
  // The stored record as published by the root.
  guardados: Ajustes;
  // Shows a section; `foco` selects the control of it that takes the focus when the pressed
  // control goes with the old content (the section's heading when it is not given).
  irA: (id: IdSeccion, foco?: string) => void;
  vinculada: boolean;
  fuenteLocal: boolean;
  nombreMostrado: string;
  direccionCambiada: boolean;
  cuenta: {
    direccion: string;
    setDireccion: Fijar<string>;
    usuario: string;
    setUsuario: Fijar<string>;
    clave: string;
    setClave: Fijar<string>;
    token: string;
    setToken: Fijar<string>;
    mostrarClave: boolean;
    setMostrarClave: Fijar<boolean>;
    metodoAcceso: 'cuenta' | 'token';
    setMetodoAcceso: Fijar<'cuenta' | 'token'>;
    verificacion: Verificacion | null;
    setVerificacion: Fijar<Verificacion | null>;
  };
  biblioteca: {
    progreso: Progreso | null;
    setProgreso: Fijar<Progreso | null>;
    ultima: UltimaExploracion | null;
    setUltima: Fijar<UltimaExploracion | null>;
    // Configured folders that are missing or cannot be read, as last looked at (when the
    // screen opened, when the folders changed, after each scan).
    faltantes: CarpetaConProblema[];
    revisarCarpetas: () => Promise<CarpetaConProblema[]>;
  };
  volumen: {
    mostrado: number;
    pendiente: boolean;
    mover: (valor: number) => void;
    confirmar: () => void;
    // Drops an unsaved slider value and shows this one (the stored one when none is given).
    fijar: (valor?: number) => void;
  };
}

// The chosen tile of the card a shortcut names ("Elegir skin de la cantarel", "Cambiar fondo"):
// the control that takes the focus when the shortcut opens its section.
export const FOCO_SKIN = '.skins-opciones [aria-pressed="true"]';
export const FOCO_FONDO = '.fondos-opciones [aria-pressed="true"]';

export function porcentaje(volumen: number): number {
  return Math.round((Number.isFinite(volumen) ? volumen : 0) * 100);
}
