import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { anunciarAtajo } from '../teclado/atajo';
import type { IdAccion } from '../teclado/acciones';
import { olvidarBaseMedios } from '../reproductor/medios';
import { ConCodigo, SinVeredicto, shellFalso } from '../pruebas/shellFalso';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { montarVistaCantarel, propsVistaCantarel } from '../pruebas/arnesCantarel';
import { pistaDePrueba } from '../pruebas/pistas';
import { VistaCantarel, type PropsVistaCantarel } from './VistaCantarel';
import { textoCosto } from './ConfirmarReproduccion';
import { cuentaEstado, tarifasEnUsoFijar } from '../cuenta/almacenCuenta';
import { publicidadServidorReiniciar } from '../cobro/publicidadServidor';
import { EVENTO_ABRIR_PERMISOS, EVENTO_AVISO_MONEDA, EVENTO_COMANDO_EQUIPO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { conGuiones, GUION_SUAVE } from '../comun/guiones';

// The splitter, counted: every name the jukebox shows goes through it.
vi.mock('../comun/guiones', async (original) => {
  const m = await original<typeof import('../comun/guiones')>();
  return { ...m, conGuiones: vi.fn(m.conGuiones) };
});

const pista = (n: number, artista: string, extra: Partial<Pista> = {}) =>
  pistaDePrueba(n, { titulo: `Tema ${n}`, artista, genero: 'Cumbia', duracion: 180, tamano: 1, categoria: artista, ...extra });

const pistas = [pista(1, 'Beto'), pista(2, 'Beto'), pista(3, 'Ana'), pista(4, 'Carla'), pista(5, 'Ana')];

function props(cambios: Partial<PropsVistaCantarel> = {}): PropsVistaCantarel {
  return propsVistaCantarel({ ajustes: { ...ajustesPredeterminados(), fuente: 'local', carpetas: ['/m'] }, pistas, ...cambios });
}

const accion = (a: IdAccion) =>
  act(async () => {
    anunciarAtajo(a);
  });
const elegida = () => document.querySelector('.kv-fila-elegida .kv-fila-titulo-texto')?.textContent;
const vista = () => document.querySelector<HTMLElement>('#pantalla-cantarel')!;

const montar = (p: PropsVistaCantarel = props()) => montarVistaCantarel(p);

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('stream_base', 'http://127.0.0.1:9/tk');
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('keys', () => {
  it('move the selection, the artist blocks and the queue tab', async () => {
    await montar();
    expect(vista().dataset.skin).toBe('sotaval');
    expect(elegida()).toBe('Tema 1');
    await accion('bajar');
    await accion('bajar');
    expect(elegida()).toBe('Tema 3');
    await accion('subir');
    expect(elegida()).toBe('Tema 2');
    // No artist chosen: right gives the first artist, Ana.
    await accion('derecha');
    // The cover's column follows the list a frame later.
    expect(await screen.findByRole('heading', { name: 'Ana' })).toBeInTheDocument();
    expect(document.querySelectorAll('.kv-fila')).toHaveLength(2);
    expect(elegida()).toBe('Tema 3');
    await accion('izquierda');
    expect(await screen.findByRole('heading', { name: 'Carla' })).toBeInTheDocument();
    await accion('cola');
    expect(screen.getByText('La cola está vacía.')).toBeInTheDocument();
    await accion('cola');
    expect(elegida()).toBe('Tema 4');
  });

  // Keys that come faster than the page draws: each acts on what the ones before it did.
  it.each<[string, IdAccion[], string, string | null]>([
    ['three downs', ['bajar', 'bajar', 'bajar'], 'Tema 4', null],
    ['down and back up', ['bajar', 'bajar', 'bajar', 'subir'], 'Tema 3', null],
    ['the next artist, then down', ['derecha', 'bajar'], 'Tema 5', null],
    ['the queue tab and back, then down', ['cola', 'cola', 'bajar'], 'Tema 2', null],
    ['down, then queue', ['bajar', 'encolar'], 'Tema 2', 'Añadir a la cola'],
    ['down, play, and a key meant for the dialog', ['bajar', 'aceptar', 'bajar'], 'Tema 2', 'Reproducir canción'],
  ])('with no render between them: %s', async (_, teclas, fila, dialogo) => {
    await montar();
    await act(async () => {
      for (const t of teclas) anunciarAtajo(t);
    });
    expect(elegida()).toBe(fila);
    if (dialogo === null) {
      expect(screen.queryByRole('alertdialog')).toBeNull();
    } else {
      expect(within(screen.getByRole('alertdialog', { name: dialogo })).getByText(fila)).toBeInTheDocument();
    }
  });

  it('reach nothing while the jukebox is not shown', async () => {
    await montar(props({ activa: false }));
    await accion('bajar');
    expect(elegida()).toBe('Tema 1');
  });

  it('"bajar" stops at row 400 and the first skin closes the list with the rest', async () => {
    const muchas = Array.from({ length: 450 }, (_, i) => pista(i + 1, 'Beto'));
    await montar(props({ pistas: muchas }));
    expect(document.querySelectorAll('.kv-fila')).toHaveLength(400);
    expect(screen.getByText('… y 50 más. Usa la búsqueda o elige un bloque.')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Tema 399'));
    await accion('bajar');
    await accion('bajar');
    expect(elegida()).toBe('Tema 400');
  });

  it('volume and mute go to the player; the preferences are saved 700 ms after the last change', async () => {
    vi.useFakeTimers();
    const p = props();
    await montar(p);
    await accion('volumenSubir');
    await accion('volumenSubir');
    await accion('silencio');
    await act(async () => vi.advanceTimersByTime(600));
    expect(p.onGuardarPreferencias).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(150));
    expect(p.onGuardarPreferencias).toHaveBeenCalledTimes(1);
    expect(p.onGuardarPreferencias).toHaveBeenCalledWith({
      brilloCantarel: 100,
      volumen: 1,
      silenciado: true,
      aleatorio: false,
      repetir: 'no',
    });
  });

  it('the echo of a save does not take back a level moved since; a change from elsewhere is followed', async () => {
    vi.useFakeTimers();
    const p = props();
    const { rerender } = await montar(p);
    const marco = () => document.querySelector<HTMLElement>('.kv-marco')!.style.filter;
    fireEvent.click(screen.getByRole('button', { name: 'Controles rápidos' }));
    const brillo = () => screen.getByRole('slider', { name: 'Brillo de la cantarel' });
    fireEvent.change(brillo(), { target: { value: '60' } });
    await accion('volumenBajar');
    await act(async () => vi.advanceTimersByTime(750));
    const guardado = vi.mocked(p.onGuardarPreferencias).mock.calls[0][0] as Partial<Ajustes>;
    expect(guardado).toMatchObject({ brilloCantarel: 60 });
    // Moved again while that save is on its way (a second save goes too, and a third move);
    // then their echoes arrive, in order.
    fireEvent.change(brillo(), { target: { value: '45' } });
    await act(async () => vi.advanceTimersByTime(750));
    const segundo = vi.mocked(p.onGuardarPreferencias).mock.calls[1][0] as Partial<Ajustes>;
    fireEvent.change(brillo(), { target: { value: '40' } });
    await accion('volumenBajar');
    for (const eco of [guardado, segundo]) {
      rerender(<VistaCantarel {...{ ...p, ajustes: { ...p.ajustes, ...eco } }} />);
      await act(async () => {});
      expect(marco()).toBe('brightness(0.4)');
    }
    const conEco = { ...p.ajustes, ...segundo };
    expect(screen.getByRole('slider', { name: 'Volumen de la música' })).toHaveValue(String(Math.round(((guardado.volumen as number) - 0.05) * 100)));
    // The operator sets other levels in the settings: the jukebox follows them.
    rerender(<VistaCantarel {...{ ...p, ajustes: { ...conEco, brilloCantarel: 80, volumen: 0.3 } }} />);
    await act(async () => {});
    expect(marco()).toBe('brightness(0.8)');
    expect(screen.getByRole('slider', { name: 'Volumen de la música' })).toHaveValue('30');
  });

  it('nothing is saved on the first display', async () => {
    vi.useFakeTimers();
    const p = props();
    await montar(p);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(p.onGuardarPreferencias).not.toHaveBeenCalled();
  });
});

describe('confirmation', () => {
  it.each([
    [0, 'Sin cobro'],
    [1, '1 crédito al comenzar'],
    [3, '3 créditos al comenzar'],
    [1250, '1,250 créditos al comenzar'],
  ])('cost %s reads %s', (costo, texto) => expect(textoCosto(costo)).toBe(texto));

  it('in pesos the cost reads in pesos, as the price badge does', () => {
    const tarifas = { costoCredito: 100, valorMoneda: 1, monedasActivas: true, denominacionMoneda: 1000, moneda: 'MXN', editable: false };
    expect(textoCosto(100, 'mxn', tarifas).replace(/\u00a0/g, ' ')).toBe('$100,000.00 MXN al comenzar');
  });

  it('opens on "Cancelar"; Escape cancels; confirming plays and tells so', async () => {
    await montar();
    await accion('aceptar');
    const dialogo = screen.getByRole('alertdialog', { name: 'Reproducir canción' });
    expect(within(dialogo).getByText('Sin cobro')).toBeInTheDocument();
    expect(document.activeElement).toHaveTextContent('Cancelar');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();

    await accion('reproducir');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent('Reproduciendo: Tema 1'));
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Tema 1');
  });

  it('a cabinet with arrows and one button reaches "Sí, …" and presses it with its accept key', async () => {
    const u = userEvent.setup();
    const a = props().ajustes;
    await montar(props({ ajustes: { ...a, teclado: { ...a.teclado, asignaciones: { aceptar: 'Numpad5' } } } }));
    await accion('encolar');
    expect(document.activeElement).toHaveTextContent('Cancelar');
    await u.keyboard('{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Sí, añadir a la cola');
    await u.keyboard('{ArrowRight}');
    expect(document.activeElement).toHaveTextContent('Cancelar');
    await u.keyboard('{ArrowLeft}[Numpad5]');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Añadida a la cola: Tema 1');
  });

  it('while a song plays, the play confirmation also queues and puts next, reached with the arrows', async () => {
    const u = userEvent.setup();
    await montar();
    const botones = () => within(screen.getByRole('alertdialog')).getAllByRole('button').map((b) => b.textContent);
    // Nothing plays yet: play or cancel.
    await accion('aceptar');
    expect(botones()).toEqual(['Cancelar', 'Sí, reproducir']);
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent('Reproduciendo: Tema 1'));
    act(() => {
      document.querySelector('video.kv-motor-audio')!.dispatchEvent(new Event('play'));
    });
    // The song on the air has no other choice than playing again.
    await accion('aceptar');
    expect(botones()).toEqual(['Cancelar', 'Sí, reproducir']);
    await u.keyboard('{Escape}');

    // Another one: queue it with the arrows and Enter; the detail line follows the focus.
    await accion('bajar');
    await accion('aceptar');
    expect(botones()).toEqual(['Cancelar', 'Sí, reproducir', 'Sí, añadir a la cola', 'Sí, dar prioridad VIP']);
    expect(document.activeElement).toHaveTextContent('Cancelar');
    const detalle = () => document.querySelector('.em-detalle')?.textContent;
    expect(detalle()).toBe('Reemplazará la canción actual.');
    await u.keyboard('{ArrowDown}{ArrowDown}');
    expect(document.activeElement).toHaveTextContent('Sí, añadir a la cola');
    expect(detalle()).toBe('Se añadirá al final de la cola.');
    await u.keyboard('{Enter}');
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Añadida a la cola: Tema 2');
    expect(vista().dataset.colaTotal).toBe('2');

    // And the next one goes next: ← goes round from "Cancelar" to the last button.
    await accion('bajar');
    await accion('aceptar');
    await u.keyboard('{ArrowLeft}');
    expect(document.activeElement).toHaveTextContent('Sí, dar prioridad VIP');
    expect(detalle()).toBe('Será la siguiente, sin interrumpir la música.');
    await u.keyboard('{Enter}');
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Prioridad VIP: Tema 3 será la siguiente.');
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Tema 1');
  });

  it('the queue counter names the position of what plays, and none while nothing does', async () => {
    await montar();
    const contador = () => document.querySelector('.kv-chip-cola')?.textContent?.trim();
    expect(contador()).toBe('Cola 0 de 0');
    await accion('encolar');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' })));
    expect(vista().dataset.colaTotal).toBe('1');
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Sin reproducción');
    expect(contador()).toBe('Cola 0 de 1');
    await accion('aceptar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent('Reproduciendo: Tema 1'));
    expect(contador()).toBe('Cola 1 de 1');
  });

  it('queues once, and VIP of the track already playing is refused', async () => {
    await montar();
    await accion('aceptar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent('Reproduciendo: Tema 1'));
    await accion('bajar');
    await accion('encolar');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' })));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Añadida a la cola: Tema 2');
    expect(vista().dataset.colaTotal).toBe('2');
    await accion('encolar');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' })));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Esta canción ya está en la cola.');
    await accion('subir');
    await accion('vip');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, dar prioridad VIP' })));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('La canción ya está sonando o está iniciando otra pista.');
  });

  it('the notice goes away after 4.2 s, or at once when pressed', async () => {
    vi.useFakeTimers();
    await montar();
    await accion('encolar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' }));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Añadida a la cola: Tema 1');
    await act(async () => vi.advanceTimersByTime(4100));
    expect(document.querySelector('.kv-aviso')).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(150));
    expect(document.querySelector('.kv-aviso')).toBeNull();
    await accion('bajar');
    await accion('encolar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' }));
    fireEvent.click(document.querySelector('.kv-aviso')!);
    expect(document.querySelector('.kv-aviso')).toBeNull();
  });

  it('a notice that comes as the one before it runs out stays for its own time', async () => {
    vi.useFakeTimers();
    await montar();
    await accion('encolar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, añadir a la cola' }));
    await act(async () => vi.advanceTimersByTime(4100));
    // The next notice and the end of the one before drawn in one render, as on a loaded page.
    await act(async () => {
      eventoEmitir(EVENTO_AVISO_MONEDA, 'Monedero 1: +4 créditos · Saldo 104');
      vi.advanceTimersByTime(150);
    });
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Monedero 1: +4 créditos · Saldo 104');
    await act(async () => vi.advanceTimersByTime(4000));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Monedero 1: +4 créditos · Saldo 104');
    await act(async () => vi.advanceTimersByTime(250));
    expect(document.querySelector('.kv-aviso')).toBeNull();
  });

  it('a server track shows the cost per play when charging is on', async () => {
    const servidor = [pista(1, 'Beto', { origen: 'servidor', ruta: '/player/media?f=a.mp3' })];
    tarifasEnUsoFijar({ costoCredito: 3, valorMoneda: 0, monedasActivas: false, denominacionMoneda: 5, moneda: 'MXN', editable: false });
    await montar(props({ pistas: servidor, fuente: 'servidor', ajustes: { ...props().ajustes, fuente: 'servidor' } }));
    await accion('vip');
    expect(screen.getByText('3 créditos al comenzar')).toBeInTheDocument();
  });

  it('nothing opens while a start is prepared', async () => {
    shellFalso.retener('stream_remoto');
    const servidor = [pista(1, 'Beto', { origen: 'servidor' }), pista(2, 'Beto', { origen: 'servidor' })];
    await montar(props({ pistas: servidor }));
    await accion('aceptar');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' })));
    expect(screen.getByRole('button', { name: /CARGANDO/ })).toBeDisabled();
    for (const a of ['aceptar', 'vip', 'encolar'] as const) {
      await accion(a);
      expect(screen.queryByRole('alertdialog')).toBeNull();
    }
  });
});

describe('remote commands', () => {
  it.each([
    ['volume:150', 1],
    ['volume:250', 1],
    ['volume:35', 0.35],
    ['volume:25', 0.25],
    ['volume:abc', 0.9],
    ['volume:-5', 0],
    ['volumen:10', 0.9],
  ])('%s sets the volume to %s', async (comando, volumen) => {
    const { container } = await montar();
    await act(async () => {
      eventoEmitir(EVENTO_COMANDO_EQUIPO, comando);
    });
    expect(container.querySelector('video')!.volume).toBeCloseTo(volumen);
  });

  it('"permisos" opens the permissions dialog', async () => {
    await montar();
    const abrir = vi.fn();
    const quitar = eventoEscuchar(EVENTO_ABRIR_PERMISOS, abrir);
    await act(async () => {
      eventoEmitir(EVENTO_COMANDO_EQUIPO, 'permisos');
    });
    quitar();
    expect(abrir).toHaveBeenCalledTimes(1);
  });
});

describe('skins', () => {
  const conSkin = (skin: string): Ajustes => ({ ...props().ajustes, skin });

  it('an unknown skin is the first one', async () => {
    await montar(props({ ajustes: conSkin('otro') }));
    expect(vista().dataset.skin).toBe('sotaval');
  });

  it.each(['sotaval', 'brindex', 'quelmar'])('%s: the on-screen arrows move the selection and stop at the ends', async (skin) => {
    await montar(props({ ajustes: conSkin(skin) }));
    const filas = document.querySelectorAll('.kv-fila').length;
    expect(filas).toBeGreaterThan(1);
    const pulsar = (nombre: string, veces = 1) => {
      for (let i = 0; i < veces; i++) fireEvent.click(screen.getByRole('button', { name: nombre }));
    };
    pulsar('Subir en la lista');
    expect(vista().dataset.seleccion).toBe('0');
    pulsar('Bajar en la lista');
    expect(vista().dataset.seleccion).toBe('1');
    pulsar('Bajar en la lista', filas + 1);
    expect(vista().dataset.seleccion).toBe(String(filas - 1));
    pulsar('Subir en la lista');
    expect(vista().dataset.seleccion).toBe(String(filas - 2));
  });

  it('switch without remounting; leaving the third resets its type tab and inline search', async () => {
    const { rerender } = await montar(props({ ajustes: conSkin('quelmar') }));
    fireEvent.click(screen.getByRole('tab', { name: 'VIDEO' }));
    fireEvent.click(screen.getByRole('tab', { name: 'BUSCAR' }));
    expect(screen.getByPlaceholderText('Escribe una canción o un artista…')).toBeInTheDocument();
    const video = document.querySelector('video');
    rerender(<VistaCantarel {...props({ ajustes: conSkin('brindex') })} />);
    expect(vista().dataset.skin).toBe('brindex');
    expect(document.querySelector('video')).toBe(video);
    rerender(<VistaCantarel {...props({ ajustes: conSkin('quelmar') })} />);
    expect(screen.getByRole('tab', { name: 'GENERAL' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.queryByPlaceholderText('Escribe una canción o un artista…')).toBeNull();
  });

  it('third skin: "GÉNERO" keeps a genre set earlier, a second press on the chosen genre filters by it', async () => {
    const variadas = [
      pista(1, 'Beto', { genero: 'Rock' }),
      pista(2, 'Ana', { genero: 'Cumbia' }),
      pista(3, 'Carla', { genero: 'Rock' }),
    ];
    await montar(props({ pistas: variadas, ajustes: conSkin('quelmar') }));
    fireEvent.click(screen.getByRole('tab', { name: 'GÉNERO' }));
    // The tiles follow a frame later.
    const cumbia = await screen.findByRole('button', { name: 'Cumbia, 1 canción' });
    fireEvent.click(cumbia);
    expect(screen.getByRole('tab', { name: 'GÉNERO' })).toHaveAttribute('aria-selected', 'true');
    fireEvent.click(screen.getByRole('button', { name: 'Cumbia, 1 canción' }));
    expect(screen.getByRole('tab', { name: 'GÉNERO' })).toHaveAttribute('aria-selected', 'false');
    // The path line follows the songs a frame later.
    const ruta = (texto: string) =>
      waitFor(() => expect(document.querySelector('.qm-ruta-texto')?.textContent).toBe(texto));
    await ruta('Toda la música  ›  Cumbia');
    fireEvent.click(screen.getByRole('tab', { name: 'GÉNERO' }));
    await ruta('Toda la música  ›  Cumbia  ·  toca otra vez un género para abrirlo');
    fireEvent.click(screen.getByRole('tab', { name: 'GENERAL' }));
    await ruta('Toda la música');
  });

  it('the loading progress and its retry belong to the first skin', async () => {
    const p = props({ error: 'Todavía no agregas carpetas de música. Abre Ajustes y elige una.', pistas: [] });
    const { rerender } = await montar(p);
    fireEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(p.onRecargar).toHaveBeenCalled();
    rerender(<VistaCantarel {...{ ...p, ajustes: conSkin('brindex') }} />);
    expect(screen.queryByRole('button', { name: 'Reintentar' })).toBeNull();
    expect(screen.getByText('No hay canciones con este filtro.')).toBeInTheDocument();
  });

  // The server applied the toggle and the connection broke before its reply: the star shows
  // what the server has once the favourites are read again.
  it('a star whose outcome is unknown says so and reads the favourites again', async () => {
    const ruta = '/player/media?f=a.mp3';
    shellFalso.fallar(
      'ondal_favorito',
      new SinVeredicto(
        'No se pudo conectar con el servidor: el servidor cerró la conexión sin responder (127.0.0.1:41234). ' +
        'La petición ya había salido: no se sabe si el servidor la aplicó.',
      ),
    );
    shellFalso.responder('ondal_catalogo', { media: [], favoritos: [ruta] });
    await montar(props({
      ajustes: { ...conSkin('brindex'), fuente: 'servidor', token: 't' },
      fuente: 'servidor',
      pistas: [pista(1, 'Beto', { origen: 'servidor', ruta })],
    }));
    const estrella = screen.getByRole('button', { name: 'Favorito' });
    expect(estrella).toHaveAttribute('aria-pressed', 'false');
    fireEvent.click(estrella);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Favorito' })).toHaveAttribute('aria-pressed', 'true'));
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('El servidor no confirmó la operación. Avisa al encargado.');
    expect(shellFalso.llamadasDe('ondal_favorito')).toHaveLength(1);
    expect(cuentaEstado().favoritos).toEqual([ruta]);
  });

  it('a local star gives the server-only notice', async () => {
    await montar(props({ ajustes: conSkin('brindex') }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Favorito' })[0]);
    expect(document.querySelector('.kv-aviso')).toHaveTextContent('Los favoritos del servidor sólo aplican al catálogo en línea.');
  });
});

describe('paid play', () => {
  const deServidor = (extra: Partial<Pista> = {}) => pista(1, 'Beto', { origen: 'servidor', ruta: '/player/media?f=a.mp3', ...extra });
  const tocar = async (p: Pista, ajustes: Partial<Ajustes> = {}) => {
    await montar(props({ pistas: [p], fuente: 'servidor', ajustes: { ...props().ajustes, fuente: 'servidor', token: 't', ...ajustes } }));
    await accion('aceptar');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' })));
  };
  const reproduciendo = () =>
    waitFor(() => expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Tema 1'));

  beforeEach(() => {
    publicidadServidorReiniciar();
    shellFalso.responder('stream_remoto', 'http://127.0.0.1:9/relevo/a');
    shellFalso.responder('ondal_anuncios', { cada: 0, anuncios: [] });
    shellFalso.responder('ondal_credito', 41);
  });

  it.each<[string, Partial<Pista>, Partial<Ajustes>, boolean]>([
    ['a server track is charged', {}, {}, true],
    ['a free request is not', { sinCobro: true }, {}, false],
    ['a local track is not', { origen: 'local', ruta: '/m/a.mp3' }, {}, false],
    ['nothing is charged with charging off', {}, { cobrarCredito: false }, false],
  ])('%s, and every start waits for the advertising slot first', async (_, extra, ajustes, cobrada) => {
    await tocar(deServidor(extra), ajustes);
    await reproduciendo();
    const orden = shellFalso.llamadas.map((l) => l.cmd).filter((c) => c === 'ondal_anuncios' || c === 'ondal_credito');
    expect(orden).toEqual(cobrada ? ['ondal_anuncios', 'ondal_credito'] : ['ondal_anuncios']);
    if (cobrada) {
      expect(shellFalso.llamadasDe('ondal_credito')[0].args).toEqual({ t: '/player/media?f=a.mp3', solicitud: expect.any(String) });
      expect(cuentaEstado().creditos).toBe(41);
    }
  });

  // The player keeps the failure's code beside its text: the guest's words come from the code.
  it.each<[string, unknown, string, string]>([
    ['the server\'s refusal as it is', 'Saldo insuficiente.', 'Saldo insuficiente.', 'Saldo insuficiente'],
    [
      'no address nor port when the server is offline',
      new ConCodigo('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137', CODIGOS_COMUNES.sinConexion),
      'Sin conexión con el servidor. Avisa al encargado.',
      'Sin conexión con el servidor',
    ],
    [
      'offline in other words, by its code',
      new ConCodigo('La red se fue.', CODIGOS_COMUNES.sinConexion),
      'Sin conexión con el servidor. Avisa al encargado.',
      'Sin conexión con el servidor',
    ],
    [
      'the offline words without their code are no code, and still no address',
      'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137',
      'No se pudo completar. Avisa al encargado.',
      'No se pudo completar',
    ],
    [
      'a charge the server gave no verdict on is unknown, not failed',
      new SinVeredicto('El servidor respondió 503 (Service Unavailable)'),
      'El servidor no confirmó la operación. Avisa al encargado.',
      'El servidor no confirmó la operación',
    ],
  ])('a refused charge: %s; the song that did not start is named; play/pause retries it with the same id', async (_, falla, aviso, pie) => {
    shellFalso.fallar('ondal_credito', falla);
    await tocar(deServidor());
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent(`No se reprodujo «Tema 1» ${aviso}`));
    expect(document.querySelector('.kv-pie-error')!.textContent).toBe(pie);
    expect(document.querySelector('.kv-pie-titulo')).toHaveTextContent('No se reprodujo: Tema 1');
    expect(document.body.textContent).not.toContain('127.0.0.1');
    shellFalso.responder('ondal_credito', 3);
    await accion('pausa');
    await waitFor(() => expect(document.querySelector('.kv-aviso')).toHaveTextContent('Reproduciendo: Tema 1'));
    const [primera, segunda] = shellFalso.llamadasDe('ondal_credito').map((l) => l.args.solicitud);
    expect(segunda).toBe(primera);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(1);
    expect(cuentaEstado().creditos).toBe(3);
  });
});

describe('names', () => {
  it('the playing title is split once, however often the footer clock redraws', async () => {
    const titulo = 'Inconmensurablemente enamorados del Guadalajareño';
    const partido = 'In-con-men-su-ra-ble-men-te ena-mo-ra-dos del Gua-da-la-ja-re-ño'.replaceAll('-', GUION_SUAVE);
    await montar(props({ pistas: [pista(1, 'Los Extraordinarios', { titulo })] }));
    await accion('aceptar');
    fireEvent.click(screen.getByRole('button', { name: 'Sí, reproducir' }));
    const pie = () => document.querySelector('.kv-pie-titulo-texto')!.textContent;
    await waitFor(() => expect(pie()).toBe(partido));

    const medio = document.querySelector('video.kv-motor-audio')!;
    const emitir = (evento: string, propiedad: string, valor: number) => {
      Object.defineProperty(medio, propiedad, { value: valor, configurable: true });
      act(() => {
        medio.dispatchEvent(new Event(evento));
      });
    };
    emitir('durationchange', 'duration', 180);
    for (let s = 1; s <= 30; s++) emitir('timeupdate', 'currentTime', s);
    expect(document.querySelector('.kv-pie-reloj')!.textContent).toBe('0:30 / 3:00');
    expect(pie()).toBe(partido);
    // The list row, the notice, the confirmation and the footer all showed it: split once.
    expect(vi.mocked(conGuiones).mock.calls.filter(([t]) => t === titulo)).toHaveLength(1);
  });
});
