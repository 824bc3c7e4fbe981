import { shellFalso } from '../pruebas/shellFalso';
import { AlmacenAjustes } from './almacenAjustes';
import { ajustesPredeterminados } from './predeterminados';
import type { Ajustes } from '../tipos/ajustes';

beforeEach(() => shellFalso.reiniciar());

function nuevoAlmacen() {
  const publicados: Ajustes[] = [];
  const avisos: (string | null)[] = [];
  const almacen = new AlmacenAjustes(ajustesPredeterminados(), {
    publicar: (a) => publicados.push(a),
    aviso: (t) => avisos.push(t),
  });
  return { almacen, publicados, avisos };
}

describe('cadena de guardado', () => {
  it('dos guardados a la vez salen en orden y el segundo lleva el cambio del primero', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    const { almacen, publicados } = nuevoAlmacen();
    const uno = almacen.guardar({ volumen: 0.5 });
    const dos = almacen.guardar({ skin: 'brindex' });
    await shellFalso.esperar();
    // the second save waits for the first one's answer
    expect(pendientes).toHaveLength(1);
    const guardado1 = pendientes[0].args.ajustes as Ajustes;
    expect(guardado1.volumen).toBe(0.5);
    await pendientes[0].resolver(guardado1);
    expect(pendientes).toHaveLength(2);
    const guardado2 = pendientes[1].args.ajustes as Ajustes;
    expect(guardado2).toMatchObject({ volumen: 0.5, skin: 'brindex' });
    await pendientes[1].resolver(guardado2);
    await expect(uno).resolves.toBeUndefined();
    await expect(dos).resolves.toBeUndefined();
    expect(publicados.map((a) => [a.volumen, a.skin])).toEqual([
      [0.5, 'sotaval'],
      [0.5, 'brindex'],
    ]);
  });

  it('un guardado fallido no pasa a los siguientes y deja el aviso', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    const { almacen, avisos } = nuevoAlmacen();
    const uno = almacen.guardar({ volumen: 0.3 });
    const dos = almacen.guardar({ tema: 'noche' });
    const tres = almacen.guardar({ skin: 'quelmar' });
    await shellFalso.esperar();
    await pendientes[0].resolver(pendientes[0].args.ajustes);
    await pendientes[1].rechazar('Permiso denegado (os error 13)');
    await expect(dos).rejects.toBe('Permiso denegado (os error 13)');
    expect(avisos.at(-1)).toBe('No se pudieron guardar los cambios: Permiso denegado (os error 13)');
    const tercero = pendientes[2].args.ajustes as Ajustes;
    expect(tercero).toMatchObject({ volumen: 0.3, tema: 'clasico', skin: 'quelmar' });
    await pendientes[2].resolver(tercero);
    await uno;
    await tres;
    expect(avisos.at(-1)).toBeNull();
    expect(almacen.actual.skin).toBe('quelmar');
  });

  it('toma como actual el registro que devuelve el programa, no el que envió', async () => {
    shellFalso.responder('ajustes_guardar', ({ ajustes }: Record<string, unknown>) => ({ ...(ajustes as Ajustes), volumen: 1 }));
    const { almacen } = nuevoAlmacen();
    await almacen.guardar({ volumen: 0.95 });
    expect(almacen.actual.volumen).toBe(1);
  });
});
