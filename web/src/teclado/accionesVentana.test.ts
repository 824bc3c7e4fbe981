import { readFileSync } from 'node:fs';
import path from 'node:path';
import { accionesTeclado } from './acciones';

// The window tells a coin key by itself, before the page sees it (src/app/monedas_teclas.cpp),
// with its own copy of the actions ahead of the coin acceptors and their default keys: a key one
// of them has is not a coin. The copy must be this table, in its order, or a key the page gives
// to an action would count a coin (or a coin key would reach the page as an action).
// Tests run from web/.
const FUENTE = path.resolve(process.cwd(), '..', 'src', 'app', 'monedas_teclas.cpp');

const fila = (id: string, tecla: string | null | undefined) => `${id}: ${tecla ?? 'sin tecla'}`;

function copiaDeLaVentana(): string[] {
  const tabla = /kAntesDeLosMonederos\[\] = \{([^;]*)\};/.exec(readFileSync(FUENTE, 'utf8'));
  if (!tabla) throw new Error(`falta kAntesDeLosMonederos en ${FUENTE}`);
  return [...tabla[1].matchAll(/\{"(\w+)",\s*(?:"([^"]+)"|nullptr)\}/g)].map(([, id, tecla]) => fila(id, tecla));
}

it('la ventana tiene las acciones de antes de los monederos, en su orden y con sus teclas', () => {
  const hasta = accionesTeclado.findIndex((a) => a.id === 'monedero2') + 1;
  expect(copiaDeLaVentana()).toEqual(accionesTeclado.slice(0, hasta).map((a) => fila(a.id, a.tecla)));
});
