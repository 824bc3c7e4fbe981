import type { CatalogoServidor } from '../tipos/catalogo';
import type { Perfil, RespuestaEstado, RespuestaSesion } from '../tipos/cuenta';
import type { ValorJson } from '../tipos/json';
import { llamar } from './llamar';
import { canalProgreso, type ManejadorProgreso } from './progreso';

// The account: login, checks, status, the server catalogue and the video-call service.

export const ondalEntrar = (usuario: string, clave: string) =>
  llamar<RespuestaSesion>('ondal_entrar', { usuario, clave });

export const ondalProbar = (servidor: string, token: string) =>
  llamar<Perfil>('ondal_probar', { servidor, token });

export const ondalEstado = () => llamar<RespuestaEstado>('ondal_estado');

export const ondalCatalogo = (alProgreso?: ManejadorProgreso) =>
  llamar<CatalogoServidor>('ondal_catalogo', { onProgress: canalProgreso(alProgreso) });

// The video-call service: the back end checks the path, adds the account token and answers
// the server's JSON unchanged.
export const vcApi = (metodo: 'GET' | 'POST', ruta: string, cuerpo: unknown = null) =>
  llamar<ValorJson>('vc_api', { metodo, ruta, cuerpo });
