// The account server's address as the operator types it, checked and put in one canonical form.

export const ERROR_ESQUEMA = 'Usa una dirección HTTP o HTTPS, sin credenciales ni parámetros.';

export function validarDireccionServidor(texto: string): string {
  // An unparsable text fails with the URL parser's own error.
  const url = new URL(texto.trim());
  if (url.protocol !== 'https:' && url.protocol !== 'http:') throw new Error(ERROR_ESQUEMA);
  if (url.username || url.password) throw new Error(ERROR_ESQUEMA);
  // A bare "?" or "#" leaves search and hash empty, yet the serialisation still carries it.
  if (url.href.includes('?') || url.href.includes('#')) throw new Error(ERROR_ESQUEMA);
  return url.href.replace(/\/+$/, '');
}

// The stored address and the typed one compared without trailing slashes; case counts.
export function sinBarrasFinales(texto: string): string {
  return texto.replace(/\/+$/, '');
}
