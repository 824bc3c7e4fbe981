import { shellFalso } from '../pruebas/shellFalso';
import { EVENTO_PORTADA_DISPONIBLE, EVENTO_PORTADAS_LIMPIADAS, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import type { Portada } from '../tipos/portadas';
import { buscarPortadaEnPagina, olvidarPortadasEnPagina, VIGENCIA_FALLO_MS, VIGENCIA_IMAGEN_MS } from './buscarPortadaEnPagina';

const portada = (artista: string): Portada => ({
  ruta: `/c/portadas-online/${artista}.jpg`, titulo: artista, artista, tipo: 'artista', fuente: 'Wikimedia Commons',
  pagina: 'https://commons.wikimedia.org/wiki/File%3AX.jpg', autor: 'Uno', licencia: 'CC BY 4.0',
  licenciaUrl: 'https://creativecommons.org/licenses/by/4.0',
});
const pedidas = () => shellFalso.llamadasDe('portada_buscar').map((l) => `${String(l.args.artista)}|${String(l.args.album)}`);

let anunciadas: unknown[] = [];
let dejar = () => {};
beforeEach(() => {
  shellFalso.reiniciar();
  olvidarPortadasEnPagina();
  anunciadas = [];
  dejar = eventoEscuchar(EVENTO_PORTADA_DISPONIBLE, (d) => anunciadas.push(d));
  shellFalso.responder('portada_buscar', ({ artista }: Record<string, unknown>) =>
    String(artista).startsWith('Nadie') ? null : portada(String(artista)));
});
afterEach(() => {
  dejar();
  vi.useRealTimers();
});

describe('buscarPortadaEnPagina', () => {
  it('dos pantallas con la misma pista piden una vez, y la respuesta queda guardada y anunciada', async () => {
    const [a, b] = await Promise.all([buscarPortadaEnPagina('Ana', 'Mar'), buscarPortadaEnPagina(' ana ', 'MAR')]);
    expect(a).toEqual(portada('Ana'));
    expect(b).toBe(a);
    expect(await buscarPortadaEnPagina('ANA', 'mar ')).toBe(a);
    expect(pedidas()).toEqual(['Ana|Mar']);
    expect(anunciadas).toEqual([{ artista: 'Ana', album: 'Mar', portada: a }]);
    expect(await buscarPortadaEnPagina('Nadie', '')).toBeNull();
    expect(anunciadas).toHaveLength(1);
  });

  it('un fallo no se guarda: llega a cada pantalla que esperaba y la siguiente vuelve a pedir', async () => {
    const retenidas = shellFalso.retener('portada_buscar');
    const dos = [buscarPortadaEnPagina('Ana', ''), buscarPortadaEnPagina('Ana', '')];
    await shellFalso.esperar();
    const rechazos = dos.map((p) => expect(p).rejects.toBe('Búsqueda reemplazada por otra selección.'));
    await retenidas[0].rechazar('Búsqueda reemplazada por otra selección.');
    await Promise.all(rechazos);
    shellFalso.reiniciar();
    shellFalso.responder('portada_buscar', portada('Ana'));
    expect(await buscarPortadaEnPagina('Ana', '')).toEqual(portada('Ana'));
    expect(shellFalso.llamadasDe('portada_buscar')).toHaveLength(1);
  });

  it('la entrada 251 saca la primera insertada aunque se haya renovado', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const inicio = Date.now();
    await buscarPortadaEnPagina('Nadie 0', '');
    for (let i = 1; i < 250; i++) await buscarPortadaEnPagina(`Artista ${i}`, '');
    // The miss expires and is asked again: its value is replaced, its place kept.
    vi.setSystemTime(Date.now() + VIGENCIA_FALLO_MS + 1);
    await buscarPortadaEnPagina('Nadie 0', '');
    expect(pedidas().filter((p) => p === 'Nadie 0|')).toHaveLength(2);
    await buscarPortadaEnPagina('Artista 1', '');
    expect(shellFalso.llamadasDe('portada_buscar')).toHaveLength(251);

    await buscarPortadaEnPagina('Artista 250', '');
    await buscarPortadaEnPagina('Artista 1', '');
    await buscarPortadaEnPagina('Nadie 0', '');
    expect(pedidas().slice(251)).toEqual(['Artista 250|', 'Nadie 0|']);

    // A hit lasts 30 days.
    vi.setSystemTime(inicio + VIGENCIA_IMAGEN_MS - 1000);
    await buscarPortadaEnPagina('Artista 2', '');
    expect(shellFalso.llamadasDe('portada_buscar')).toHaveLength(253);
  });

  it('al limpiar la caché, lo que estaba en camino no se guarda ni se anuncia', async () => {
    await buscarPortadaEnPagina('Ana', '');
    const retenidas = shellFalso.retener('portada_buscar');
    const enCamino = buscarPortadaEnPagina('Luis', '');
    await shellFalso.esperar();
    eventoEmitir(EVENTO_PORTADAS_LIMPIADAS);
    await retenidas[0].resolver(portada('Luis'));
    expect(await enCamino).toEqual(portada('Luis'));
    expect(anunciadas).toHaveLength(1);

    // Nothing is kept from before the clear: both are asked again.
    void buscarPortadaEnPagina('Luis', '');
    void buscarPortadaEnPagina('Ana', '');
    await shellFalso.esperar();
    expect(pedidas()).toEqual(['Ana|', 'Luis|', 'Luis|', 'Ana|']);
  });
});
