import { sinPrefijoError } from '../comun/errores';
import { validarDireccionServidor } from '../comun/servidorCuenta';

export const TEXTO_DIRECCION_INVALIDA = 'La dirección del servidor no es válida (usa https://…).';
export const TEXTO_SIN_SESION = 'No se pudo iniciar sesión.';

export type Comprobada = { ok: true; valor: string } | { ok: false; error: string };

// The login's server field: the same rule as the settings' address (http or https, no
// credentials, query or fragment), with the login's own message.
export function direccionDeEntrada(texto: string): Comprobada {
  try {
    return { ok: true, valor: validarDireccionServidor(texto) };
  } catch {
    return { ok: false, error: TEXTO_DIRECCION_INVALIDA };
  }
}

// A failed login as the screen shows it: without a leading "Error:" and the blanks after it.
export function textoFalloEntrada(texto: string): string {
  return sinPrefijoError(texto) || TEXTO_SIN_SESION;
}
