import type { ConsultaVersion, InstaladorAbierto } from '../tipos/version';
import { llamar } from './llamar';
import { canalProgreso, type ManejadorProgreso } from './progreso';

// The self-update.

export const versionComprobar = () => llamar<ConsultaVersion>('version_comprobar');

export const versionDescargar = (alProgreso?: ManejadorProgreso) =>
  llamar<null>('version_descargar', { onProgress: canalProgreso(alProgreso) });

export const versionInstalar = (silenciosa = false) => llamar<InstaladorAbierto>('version_instalar', { silenciosa });

export const versionCancelar = () => llamar<null>('version_cancelar');
