import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { anunciarAtajo } from '../teclado/atajo';
import { conGuiones, GUION_SUAVE } from '../comun/guiones';
import { olvidarBaseMedios } from '../reproductor/medios';
import { shellFalso } from '../pruebas/shellFalso';
import { montarVistaCantarel, propsVistaCantarel } from '../pruebas/arnesCantarel';
import { pistaDePrueba } from '../pruebas/pistas';

// The splitter, counted: every name the jukebox shows goes through it.
vi.mock('../comun/guiones', async (original) => {
  const m = await original<typeof import('../comun/guiones')>();
  return { ...m, conGuiones: vi.fn(m.conGuiones) };
});

const TITULO = 'Inconmensurablemente enamorados del Guadalajareño';

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('stream_base', 'http://127.0.0.1:9/tk');
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('nombres con guiones', () => {
  it('el título que suena se parte una vez, por más que el reloj del pie redibuje', async () => {
    const pistas = [pistaDePrueba(1, { titulo: TITULO, artista: 'Los Extraordinarios', duracion: 180, categoria: 'Los Extraordinarios' })];
    await montarVistaCantarel(
      propsVistaCantarel({ ajustes: { ...ajustesPredeterminados(), fuente: 'local', carpetas: ['/m'] }, pistas }),
    );
    await act(async () => anunciarAtajo('aceptar'));
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    const pie = () => document.querySelector('.kv-pie-titulo-texto')!.textContent;
    const partido = 'In-con-men-su-ra-ble-men-te ena-mo-ra-dos del Gua-da-la-ja-re-ño'.replaceAll('-', GUION_SUAVE);
    await waitFor(() => expect(pie()).toBe(partido));

    const medio = document.querySelector('video.kv-motor-audio')!;
    const reloj = () => document.querySelector('.kv-pie-reloj')!.textContent;
    Object.defineProperty(medio, 'duration', { value: 180, configurable: true });
    act(() => {
      medio.dispatchEvent(new Event('durationchange'));
    });
    for (let s = 1; s <= 30; s++) {
      Object.defineProperty(medio, 'currentTime', { value: s, configurable: true });
      act(() => {
        medio.dispatchEvent(new Event('timeupdate'));
      });
    }
    expect(reloj()).toBe('0:30 / 3:00');
    expect(pie()).toBe(partido);
    // The list row, the notice, the confirmation and the footer all showed it: split once.
    expect(vi.mocked(conGuiones).mock.calls.filter(([t]) => t === TITULO)).toHaveLength(1);
  });
});
