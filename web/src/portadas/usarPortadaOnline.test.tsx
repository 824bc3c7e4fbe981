import { act, renderHook } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { EVENTO_PORTADAS_LIMPIADAS, eventoEmitir } from '../comun/eventos';
import type { Pista } from '../tipos/catalogo';
import type { Portada } from '../tipos/portadas';
import { olvidarPortadasEnPagina } from './buscarPortadaEnPagina';
import { usarPortadaOnline } from './usarPortadaOnline';

const pista = (artista: string, album = ''): Pista =>
  ({ id: `l:${artista}`, titulo: 'Tema', artista, album, origen: 'local', portada: null }) as unknown as Pista;
const portada: Portada = {
  ruta: '/c/portadas-online/a.jpg', titulo: 'Ana', artista: 'Ana', tipo: 'artista', fuente: 'Wikimedia Commons',
  pagina: 'https://commons.wikimedia.org/wiki/File%3AA.jpg', autor: 'Uno', licencia: 'CC0', licenciaUrl: 'x',
};
const pedidas = () => shellFalso.llamadasDe('portada_buscar').length;
const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
// A held reply released; the fake shell's own wait runs on the faked timers.
const soltar = (r: { resolver(v: unknown): Promise<void> }, v: unknown) =>
  act(async () => {
    void r.resolver(v);
    await vi.advanceTimersByTimeAsync(0);
  });

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarPortadasEnPagina();
  shellFalso.responder('portada_buscar', portada);
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => vi.useRealTimers());

function montar(inicial: Pista | null, permitido = true) {
  return renderHook(({ p, si }: { p: Pista | null; si: boolean }) => usarPortadaOnline(p, si), {
    initialProps: { p: inicial, si: permitido },
  });
}

describe('usarPortadaOnline', () => {
  it('espera 650 ms con la pista quieta; una pista que pasa antes no pide nada', async () => {
    const h = montar(pista('Luis'));
    expect(h.result.current).toMatchObject({ clave: 'Luis||0', buscando: true, portada: null });
    await pasar(600);
    h.rerender({ p: pista('Ana'), si: true });
    expect(h.result.current).toMatchObject({ clave: 'Ana||0', buscando: true, portada: null });
    await pasar(649);
    expect(pedidas()).toBe(0);
    await pasar(1);
    expect(shellFalso.llamadasDe('portada_buscar').map((l) => l.args)).toEqual([{ artista: 'Ana', album: '' }]);
    expect(h.result.current).toEqual({ clave: 'Ana||0', portada, buscando: false, error: null });
  });

  it('apagado o sin artista no busca; un fallo queda en error', async () => {
    const h = montar(pista('Ana'), false);
    await pasar(1000);
    expect(h.result.current).toEqual({ clave: 'Ana||0', portada: null, buscando: false, error: null });
    h.rerender({ p: pista('Varios Artistas'), si: true });
    await pasar(1000);
    expect(h.result.current.buscando).toBe(false);
    expect(pedidas()).toBe(0);

    shellFalso.fallar('portada_buscar', 'El servicio de imágenes está temporalmente en pausa.');
    h.rerender({ p: pista('Ana'), si: true });
    await pasar(650);
    expect(h.result.current).toEqual({
      clave: 'Ana||0', portada: null, buscando: false, error: 'El servicio de imágenes está temporalmente en pausa.',
    });
  });

  it('al limpiar la caché durante una búsqueda, su respuesta no se muestra y se pide otra vez a los 650 ms', async () => {
    const retenidas = shellFalso.retener('portada_buscar');
    const h = montar(pista('Ana'));
    await pasar(650);
    expect(retenidas).toHaveLength(1);
    act(() => eventoEmitir(EVENTO_PORTADAS_LIMPIADAS));
    expect(h.result.current).toMatchObject({ clave: 'Ana||1', buscando: true, portada: null });
    await soltar(retenidas[0], portada);
    expect(h.result.current).toMatchObject({ clave: 'Ana||1', buscando: true, portada: null });
    await pasar(649);
    expect(retenidas).toHaveLength(1);
    await pasar(1);
    expect(retenidas).toHaveLength(2);
    await soltar(retenidas[1], portada);
    expect(h.result.current).toEqual({ clave: 'Ana||1', portada, buscando: false, error: null });
  });
});
