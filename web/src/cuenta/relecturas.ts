import { ondalCatalogo, ondalProbar } from '../puente/cuenta';
import { releer } from '../comun/releer';
import type { Perfil } from '../tipos/cuenta';
import { creditosFijar, cuentaEstado, favoritosFijar, saldoLectorFijar, turnoSaldo } from './almacenCuenta';

// The account's figures read again from the server after a write whose outcome is unknown (a
// coin, a favourite that may have been applied without a reply): what the page shows catches
// up with what the server has. Each is tried again a few times while it fails (`releer`).

// The balance, read by `leer` with the turn of a read: an answer older than a balance shown
// since is dropped. `leer` answers whatever carries the account's profile (`perfilDe` finds it
// there), so a screen keeps the rest of the same answer; one without a balance is no reading.
// The first answer with a balance, or null.
export function saldoReleerCon<T>(
  leer: () => Promise<T>,
  perfilDe: (respuesta: T) => Perfil | undefined,
  seguir?: () => boolean,
): Promise<T | null> {
  return releer(async () => {
    const turno = turnoSaldo('lectura');
    const respuesta = await leer();
    const creditos = perfilDe(respuesta)?.creditos;
    if (typeof creditos !== 'number') throw new Error('Perfil sin saldo');
    creditosFijar(creditos, turno);
    return respuesta;
  }, seguir);
}

// Two credit operations answered out of the order they were sent: the balance read again, as
// after an outcome the page cannot know, for as long as the returned function is not called.
export function saldoReleerTrasDesorden(token: () => string): () => void {
  return saldoLectorFijar(() => {
    void saldoReleer(token());
  });
}

// The balance as the account's check answers it.
export async function saldoReleer(token: string): Promise<number | null> {
  const perfil = await saldoReleerCon(() => ondalProbar('', token), (p) => p);
  return perfil?.creditos ?? null;
}

// The favourites, which only the catalogue's answer carries (not its offline copy, which is not
// the server's word). A list that changed meanwhile (another star answered) is newer: kept.
// When every attempt failed (the server away longer than the pauses) the stars stay owed until
// the server answers again (`servidorRespondio`); one re-read runs at a time.
let favoritosDebidos = false;
let favoritosEnCurso: Promise<readonly string[] | null> | null = null;

export function favoritosReleer(): Promise<readonly string[] | null> {
  if (favoritosEnCurso) return favoritosEnCurso;
  const curso = releer(async () => {
    const antes = cuentaEstado().favoritos;
    const r = await ondalCatalogo();
    if (r.sinConexion || !Array.isArray(r.favoritos)) throw new Error('Catálogo sin favoritos del servidor');
    if (cuentaEstado().favoritos === antes) favoritosFijar(r.favoritos);
    return r.favoritos;
  }).then((lista) => {
    if (favoritosEnCurso === curso) {
      favoritosEnCurso = null;
      favoritosDebidos = lista === null;
    }
    return lista;
  });
  favoritosEnCurso = curso;
  return curso;
}

// A read of the server's status or catalogue went through: the server is back, and favourites
// still owed are read again, unless the read was the catalogue's, which brought them itself.
export function servidorRespondio(traeFavoritos = false): void {
  if (!favoritosDebidos || favoritosEnCurso) return;
  if (traeFavoritos) favoritosDebidos = false;
  else void favoritosReleer();
}

// Nothing owed (page tests, each with a fresh store).
export function relecturasReiniciar(): void {
  favoritosDebidos = false;
  favoritosEnCurso = null;
}
