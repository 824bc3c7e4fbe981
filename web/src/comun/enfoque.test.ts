import { cajaVecina, direccionDeFlecha, type Caja } from './enfoque';

// A keyboard of three rows of 40 px keys with 10 px gaps, a wide field above and a wide
// button below.
const tecla = (fila: number, columna: number): Caja => ({
  left: columna * 50,
  top: 60 + fila * 50,
  right: columna * 50 + 40,
  bottom: 60 + fila * 50 + 40,
});
const campo: Caja = { left: 0, top: 0, right: 240, bottom: 40 };
const ancho: Caja = { left: 0, top: 220, right: 240, bottom: 260 };
const cajas: Caja[] = [campo, ...[0, 1, 2].flatMap((f) => [0, 1, 2, 3, 4].map((c) => tecla(f, c))), ancho];
const indice = (f: number, c: number) => 1 + f * 5 + c;

describe('foco con las flechas', () => {
  it.each([
    ['derecha en la fila', tecla(0, 1), 'derecha', indice(0, 2)],
    ['izquierda en la fila', tecla(1, 3), 'izquierda', indice(1, 2)],
    ['abajo a la misma columna', tecla(0, 3), 'abajo', indice(1, 3)],
    ['arriba a la misma columna', tecla(2, 4), 'arriba', indice(1, 4)],
    ['del campo baja a la primera tecla', campo, 'abajo', indice(0, 0)],
    ['de la primera fila sube al campo', tecla(0, 3), 'arriba', 0],
    ['de la última fila baja al botón ancho', tecla(2, 2), 'abajo', 16],
    ['del botón ancho sube a la primera columna', ancho, 'arriba', indice(2, 0)],
    ['no hay nada más a la derecha', tecla(1, 4), 'derecha', -1],
    ['no hay nada más a la izquierda', tecla(0, 0), 'izquierda', -1],
    ['no hay nada más abajo', ancho, 'abajo', -1],
  ] as const)('%s', (_caso, desde, direccion, esperada) => {
    const otras = cajas.filter((c) => c !== desde);
    const i = cajaVecina(desde, otras, direccion);
    expect(i < 0 ? -1 : cajas.indexOf(otras[i])).toBe(esperada);
  });

  it('prefiere lo que está en la misma fila aunque otra caja quede más cerca en diagonal', () => {
    const desde: Caja = { left: 0, top: 0, right: 40, bottom: 40 };
    const lejosEnFila: Caja = { left: 200, top: 0, right: 240, bottom: 40 };
    const diagonal: Caja = { left: 50, top: 80, right: 90, bottom: 120 };
    expect(cajaVecina(desde, [diagonal, lejosEnFila], 'derecha')).toBe(1);
  });

  it('sólo las flechas son direcciones', () => {
    expect(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'a'].map(direccionDeFlecha)).toEqual([
      'arriba', 'abajo', 'izquierda', 'derecha', null, null,
    ]);
  });
});
