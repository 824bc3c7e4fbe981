import type { CarpetaConProblema, Catalogo, CatalogoCompacto } from '../tipos/catalogo';
import { llamar } from './llamar';
import { catalogoDeRespuesta } from './catalogoCompacto';
import { canalProgreso, type ManejadorProgreso } from './progreso';

// The local library: its scan and the music folders that gave nothing.

// The tracks cross in columns (a third of the bytes of the plain form for a large
// library) and are rebuilt here into the same records the plain form gives.
export const catalogoLocal = (recargar = false, alProgreso?: ManejadorProgreso): Promise<Catalogo> =>
  llamar<CatalogoCompacto | Catalogo>('catalogo_local', {
    recargar,
    onProgress: canalProgreso(alProgreso),
    compacto: true,
  }).then(
    catalogoDeRespuesta,
  );

export const carpetasRevisar = () => llamar<CarpetaConProblema[]>('carpetas_revisar');
