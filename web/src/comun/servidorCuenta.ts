// The account server's address: the built-in one, and the one the operator types, checked and
// put in one canonical form.

// The account service the program talks to when the operator names no other; the back end's
// built-in settings use the same address.
export const SERVIDOR_PREDETERMINADO = 'https://ondal.rukcantarel.com';

export const ERROR_ESQUEMA = 'Usa una dirección HTTP o HTTPS, sin credenciales ni parámetros.';
// What the operator reads for a text that is no address at all: the URL parser's own message
// is English and quotes the text back.
export const ERROR_DIRECCION = `Escribe una dirección válida, por ejemplo ${SERVIDOR_PREDETERMINADO}`;

export function validarDireccionServidor(texto: string): string {
  let url: URL;
  try {
    url = new URL(texto.trim());
  } catch {
    throw new Error(ERROR_DIRECCION);
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') throw new Error(ERROR_ESQUEMA);
  if (url.username || url.password) throw new Error(ERROR_ESQUEMA);
  // A bare "?" or "#" leaves search and hash empty, yet the serialisation still carries it.
  if (url.href.includes('?') || url.href.includes('#')) throw new Error(ERROR_ESQUEMA);
  return sinBarrasFinales(url.href);
}

// The stored address and the typed one compared without trailing slashes; case counts.
export function sinBarrasFinales(texto: string): string {
  return texto.replace(/\/+$/, '');
}
