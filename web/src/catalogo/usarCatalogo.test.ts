import { act, renderHook } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import { usarCatalogo } from './usarCatalogo';
import { categoriasAgrupar, pistaDeServidor } from './servidor';

beforeEach(() => shellFalso.reiniciar());

const pista = (ruta: string) => ({
  id: `l:${ruta}`, titulo: ruta, artista: 'A', album: '', genero: '', duracion: 0, tipo: 'audio', origen: 'local',
  ruta, portada: null, cdg: null, tamano: 0, karaoke: false, categoria: 'A',
});

function montar(ajustes: Partial<Ajustes>) {
  const ref = { current: { ...ajustesPredeterminados(), ...ajustes } as Ajustes };
  const terminar = vi.fn();
  const hook = renderHook(() => usarCatalogo(ref, terminar));
  return { ...hook, ref, terminar };
}

describe('carga del catálogo', () => {
  it('una carga adelantada por otra más nueva ya no cambia nada', async () => {
    const pendientes = shellFalso.retener('catalogo_local');
    const { result, terminar } = montar({ fuente: 'local', carpetas: ['/m'] });
    let vieja!: Promise<boolean | undefined>;
    let nueva!: Promise<boolean | undefined>;
    act(() => {
      vieja = result.current.cargarCatalogo(false);
    });
    act(() => {
      nueva = result.current.cargarCatalogo(true);
    });
    await shellFalso.esperar();
    expect(pendientes.map((p) => p.json.recargar)).toEqual([false, true]);

    await act(() => pendientes[1].resolver({ pistas: [pista('/nueva.mp3')], categorias: [] }));
    await expect(nueva).resolves.toBe(true);
    expect(terminar).toHaveBeenCalledTimes(1);

    act(() => shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local', 0), 0, { fase: 'vieja', actual: 1, total: null, unidad: 'archivos' }));
    await act(() => pendientes[0].resolver({ pistas: [pista('/vieja.mp3')], categorias: [] }));
    await expect(vieja).resolves.toBe(false);
    expect(result.current.pistas.map((p) => p.ruta)).toEqual(['/nueva.mp3']);
    expect(result.current.progreso.fase).not.toBe('vieja');
    expect(result.current.cargando).toBe(false);
    expect(terminar).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ fuente: 'local', carpetas: [] }, 'Todavía no agregas carpetas de música. Abre Ajustes y elige una.'],
    [{ fuente: 'servidor', token: '' }, 'Conecta tu cuenta del servidor en Ajustes para ver el catálogo en línea.'],
  ])('sin condiciones previas vacía la lista y termina el inicio (%o)', async (ajustes, error) => {
    const { result, terminar } = montar(ajustes);
    let r: boolean | undefined = true;
    await act(async () => {
      r = await result.current.cargarCatalogo();
    });
    expect(r).toBeUndefined();
    expect(result.current.errorCatalogo).toBe(error);
    expect(result.current.cargando).toBe(false);
    expect(terminar).toHaveBeenCalledTimes(1);
    expect(shellFalso.llamadas.filter((l) => l.cmd !== 'stream_base')).toHaveLength(0);
  });

  it('un equipo bloqueado detiene la carga del servidor con su motivo', async () => {
    shellFalso.responder('equipo_latido', { baneado: true, motivo: '' });
    shellFalso.responder('ondal_catalogo', { media: [] });
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      await result.current.cargarCatalogo();
    });
    expect(result.current.errorCatalogo).toBe('Equipo bloqueado');
    expect(shellFalso.llamadasDe('ondal_catalogo')).toHaveLength(0);
  });

  it('un latido que falla no impide el catálogo del servidor', async () => {
    shellFalso.responder('ondal_catalogo', {
      perfil: { creditos: 12, rol: 'admin', monedas: [5, 10] },
      media: [{ title: '', artist: '', path: '/player/media?a', type: 'VIDEO' }],
      favoritos: ['/player/media?a'],
      costoCredito: 3,
      valorMoneda: 10,
      sinConexion: false,
    });
    shellFalso.responder('ondal_tarifas', { costoCredito: 4, valorMoneda: 10, monedasActivas: [], denominacionMoneda: 5, moneda: 'MXN', editable: true });
    const { result } = montar({ fuente: 'servidor', token: 't' });
    await act(async () => {
      await result.current.cargarCatalogo();
    });
    await act(() => shellFalso.esperar());
    expect(result.current.pistas[0]).toMatchObject({ titulo: 'Sin título', artista: 'Música', tipo: 'audio', portada: null });
    expect(result.current.creditos).toBe(12);
    expect(result.current.favoritos).toEqual(['/player/media?a']);
    expect(result.current.tarifas?.costoCredito).toBe(4);
  });
});

describe('pistas y categorías del servidor', () => {
  it('agrupa por categoría, completa la portada y ordena a la española', () => {
    const pistas = [
      pistaDeServidor({ path: '1', artist: 'Ñu' }),
      pistaDeServidor({ path: '2', artist: 'nube', cover: '/c2.jpg' }),
      pistaDeServidor({ path: '3', artist: 'Ñu', cover: '/c3.jpg' }),
      pistaDeServidor({ path: '4', artist: 'Nube' }),
      pistaDeServidor({ path: '5', artist: 'Ópera' }),
    ];
    expect(categoriasAgrupar(pistas)).toEqual([
      { nombre: 'nube', portada: '/c2.jpg', total: 1 },
      { nombre: 'Nube', portada: null, total: 1 },
      { nombre: 'Ñu', portada: '/c3.jpg', total: 2 },
      { nombre: 'Ópera', portada: null, total: 1 },
    ]);
  });
});
