import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { olvidarBaseMedios } from '../reproductor/medios';
import { VistaRaiz } from './VistaRaiz';
import { AvisoArchivosApartados, textoArchivoApartado, tituloArchivosApartados } from '../ajustes/archivosApartados';
import { tecladoPredeterminado } from '../teclado/teclas';
import { pistaDePrueba } from '../pruebas/pistas';
import { pantallaAbrir } from '../pantalla/ventanaPantalla';
import type { SesionReproductor } from '../reproductor/motor';

vi.mock('../pantalla/ventanaPantalla', async (original) => ({
  ...(await original<typeof import('../pantalla/ventanaPantalla')>()),
  pantallaAbrir: vi.fn(() => Promise.resolve()),
}));

vi.setConfig({ testTimeout: 20_000 });

const COPIA = '/home/bar/.config/com.borvane.rukcantarel/ajustes.json.danado-2025-06-01-153045';
const COPIA_EQUIPO = '/home/bar/.config/com.borvane.rukcantarel/equipo.json.danado-2025-06-01-153045';

beforeEach(() => {
  vi.mocked(pantallaAbrir).mockClear();
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('ajustes_leer', ajustesPredeterminados());
  shellFalso.responder('stream_base', 'http://127.0.0.1:40000/abcdef0123456789abcdef01');
});

describe('archivos dañados apartados al arrancar', () => {
  it('el primer aviso dice dónde quedó cada archivo; cerrado, sigue en el resumen del Centro de control', async () => {
    shellFalso.responder('archivos_apartados', [
      { archivo: 'ajustes.json', copia: COPIA },
      { archivo: 'equipo.json', copia: COPIA_EQUIPO },
    ]);
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(aviso).toHaveTextContent('Se apartaron archivos dañados');
    expect(aviso).toHaveTextContent(
      `No se pudo leer tu archivo de ajustes y RukCantarel empezó con los ajustes de fábrica. El archivo anterior se guardó en ${COPIA}`,
    );
    expect(aviso).toHaveTextContent(`creó uno nuevo. El archivo anterior se guardó en ${COPIA_EQUIPO}`);
    // A new installation shows the login screen under it.
    expect(screen.getByRole('heading', { name: 'Bienvenido' })).toBeInTheDocument();

    await userEvent.click(within(aviso).getByRole('button', { name: 'Entendido' }));
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.keyDown(window, { code: 'KeyM', key: 'm' });
    const nota = (await screen.findByText('Se apartaron archivos dañados')).closest('[role="note"]');
    expect(nota).toHaveTextContent('Se apartaron archivos dañados');
    expect(nota).toHaveTextContent(COPIA);
  });

  it('la lista de pedidos tocados, dañada o imposible de guardar, dice qué puede pasar y qué no', () => {
    const copia = '/home/bar/.config/com.borvane.rukcantarel/pedidos.json.danado-2025-06-01-153045';
    expect(textoArchivoApartado({ archivo: 'pedidos.json', copia })).toBe(
      'No se pudo leer la lista de pedidos de los clientes ya tocados: alguno podría volver a sonar, pero no se cobrará otra vez. ' +
        `El archivo anterior se guardó en ${copia}`,
    );
    const sinGuardar = { archivo: 'pedidos.json', copia: '', error: 'Es un directorio (21)' };
    expect(textoArchivoApartado(sinGuardar)).toBe(
      'No se puede guardar la lista de pedidos de los clientes ya tocados (Es un directorio (21)): ' +
        'si RukCantarel se reinicia, alguno podría volver a sonar, pero no se cobrará otra vez.',
    );
    expect(tituloArchivosApartados([sinGuardar])).toBe('Un archivo no se puede guardar');
    expect(tituloArchivosApartados([sinGuardar, { archivo: 'ajustes.json', copia: COPIA }])).toBe(
      'Hay archivos dañados o que no se pueden guardar',
    );
  });

  // Only the newest few copies of each file are kept: the operator reads so beside the copy, and
  // nothing of copies where there is none.
  it('dice cuántas copias de cada archivo se guardan', () => {
    expect(textoArchivoApartado({ archivo: 'ajustes.json', copia: COPIA, copias: 3 })).toBe(
      `No se pudo leer tu archivo de ajustes y RukCantarel empezó con los ajustes de fábrica. El archivo anterior se guardó en ${COPIA}. ` +
        'RukCantarel guarda sólo las 3 copias más recientes de cada archivo apartado.',
    );
    expect(textoArchivoApartado({ archivo: 'equipo.json', copia: COPIA_EQUIPO, copias: 1 })).toMatch(
      /se guardó en \S+\. RukCantarel guarda sólo la copia más reciente de cada archivo apartado\.$/,
    );
    expect(textoArchivoApartado({ archivo: 'monedas.json', copia: '', error: 'Read-only file system (os error 30)' })).not.toMatch(
      /copia/,
    );
  });

  // A coin list that could not be written back at start (its good records kept from a damaged
  // one) says what is at stake, not the generic words.
  it('la lista de monedas que no se puede guardar dice qué se perdería', () => {
    expect(textoArchivoApartado({ archivo: 'monedas.json', copia: '', error: 'No queda espacio en el dispositivo (28)' })).toBe(
      'No se puede guardar la lista de monedas por contar (No queda espacio en el dispositivo (28)): ' +
        'si RukCantarel se cierra antes de contarlas, se perderán.',
    );
  });

  it('la tecla de aceptar lo cierra: un gabinete sin puntero también lo deja', async () => {
    shellFalso.responder('archivos_apartados', [{ archivo: 'ajustes.json', copia: COPIA }]);
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(within(aviso).getByRole('button', { name: 'Entendido' })).toHaveTextContent('Enter');
    // The notice takes the key from its effect on: a loaded machine may not have run it yet.
    await act(() => Promise.resolve());
    fireEvent.keyDown(window, { code: 'Enter', key: 'Enter' });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('tras volver sola de un fallo, la primera pantalla lo dice, con los archivos apartados si los hay', async () => {
    shellFalso.responder('vuelta_leer', { senal: 'SIGTRAP', recientes: 2, minutos: 10 });
    shellFalso.responder('archivos_apartados', [{ archivo: 'ajustes.json', copia: COPIA }]);
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(aviso).toHaveTextContent(
      'La rockola se cerró por un fallo y se volvió a abrir sola' +
        'Las monedas guardadas, los pedidos pagados y los ajustes siguen como estaban; la cola de canciones empezó vacía.' +
        'Pasó 2 veces en los últimos 10 minutos: si vuelve a pasar, reinicia el equipo.' +
        'Se apartó un archivo dañado',
    );
    expect(aviso).toHaveTextContent(COPIA);
    await userEvent.click(within(aviso).getByRole('button', { name: 'Entendido' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('una sola vuelta no pide reiniciar el equipo, y sin archivos apartados no habla de ellos', async () => {
    shellFalso.responder('vuelta_leer', { senal: 'SIGSEGV', recientes: 1, minutos: 10 });
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(aviso).toHaveTextContent('La rockola se cerró por un fallo y se volvió a abrir sola');
    expect(aviso).not.toHaveTextContent('reinicia el equipo');
    expect(aviso).not.toHaveTextContent('archivo');
  });

  it.each([
    ['un arranque normal', []],
    ['un programa que no sabe de copias', null],
  ])('%s no muestra aviso', async (_, respuesta) => {
    if (respuesta) shellFalso.responder('archivos_apartados', respuesta);
    render(<VistaRaiz />);
    expect(await screen.findByRole('heading', { name: 'Bienvenido' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(shellFalso.llamadasDe('archivos_apartados')).toHaveLength(1);
  });
});

// The jukebox of the bar, on its own music, with the session the player had sent the program.
const pista = (n: number) => pistaDePrueba(n, { titulo: `Canción ${n}`, artista: 'A', duracion: 1, tamano: 1, categoria: 'A' });
const SESION: SesionReproductor = {
  cola: [pista(1), pista(2)],
  indice: 0,
  tiempo: 12,
  sonando: true,
  solicitud: '2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a',
  cobrada: true,
  retomadas: 0,
};
function rockolaLocal(extra: Record<string, unknown> = {}) {
  shellFalso.responder('ajustes_leer', { ...ajustesPredeterminados(), fuente: 'local', carpetas: ['/m'], ...extra });
  shellFalso.responder('catalogo_local', { pistas: [pista(1), pista(2)], categorias: [{ nombre: 'A', portada: null, total: 2 }] });
  shellFalso.responder('reproductor_leer', SESION);
  shellFalso.responder('reproductor_guardar', null);
  shellFalso.responder('reproductor_cola', null);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
}
const cola = () => Number(document.querySelector<HTMLElement>('#pantalla-cantarel')?.dataset.colaTotal);
// The jukebox's element learns its song and lets it go anywhere in it, as the web view's does.
function medioConSuCancion() {
  const video = document.querySelector<HTMLVideoElement>('video.kv-motor-audio')!;
  vi.spyOn(HTMLMediaElement.prototype, 'seekable', 'get').mockReturnValue({ length: 1, start: () => 0, end: () => 600 });
  act(() => {
    video.dispatchEvent(new Event('loadedmetadata'));
  });
}

describe('la rockola tras volver sola de un fallo', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    delete (window as { __rkRecuperada?: unknown }).__rkRecuperada;
  });

  it('sigue con la cola que tenía, y el aviso, bajo la cabecera, dice lo que volvió', async () => {
    rockolaLocal();
    shellFalso.responder('vuelta_leer', { senal: 'SIGSEGV', recientes: 1, minutos: 10 });
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    // that the music went on where it was is said once the song got there
    const vuelta =
      'La rockola se cerró por un fallo y se volvió a abrir sola' +
      'Las monedas guardadas, los pedidos pagados y los ajustes siguen como estaban, y también la cola de canciones';
    expect(aviso).toHaveTextContent(`${vuelta}.`);
    medioConSuCancion();
    await waitFor(() => expect(aviso).toHaveTextContent(`${vuelta}: la música siguió donde iba.`));
    expect(document.querySelector<HTMLVideoElement>('video.kv-motor-audio')?.currentTime).toBe(12);
    expect(cola()).toBe(2);
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Canción 1');
    // a strip of the jukebox's frame below its header, over nothing
    expect(aviso.parentElement).toHaveClass('kv-marco');
    expect(aviso.previousElementSibling).toHaveClass('kv-cabecera');
    expect(pantallaAbrir).not.toHaveBeenCalled();
  });

  it('la canción que no pudo volver a su lugar se dice empezada de nuevo, nunca seguida', () => {
    render(
      <AvisoArchivosApartados
        lista={[]}
        vuelta={{ senal: 'SIGSEGV', recientes: 1, minutos: 10 }}
        retomada={{ tipo: 'reinicio' }}
        enCola={2}
        teclado={tecladoPredeterminado()}
        enRockola
        onCerrar={() => {}}
      />,
    );
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent(
      'y también la cola de canciones; la canción que sonaba no pudo seguir donde iba y empezó de nuevo.',
    );
    expect(aviso).not.toHaveTextContent('siguió');
  });

  it('una canción que ya había tumbado el programa se salta y se dice', async () => {
    rockolaLocal();
    shellFalso.responder('reproductor_leer', { ...SESION, retomadas: 1 });
    shellFalso.responder('vuelta_leer', { senal: 'SIGSEGV', recientes: 2, minutos: 10 });
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(aviso).toHaveTextContent('y también la cola de canciones; se saltó «Canción 1» por si era la causa.');
    expect(aviso).toHaveTextContent('Pasó 2 veces en los últimos 10 minutos: si vuelve a pasar, reinicia el equipo.');
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent('Canción 2');
  });

  // Only what happened: a paused song is not said to play on, and a song left behind on a lost
  // page after a fall is named there, though the page was lost only once.
  it.each<[string, Partial<SesionReproductor>, boolean, string, string, string]>([
    [
      'tras una caída en pausa, no dice que la música siguió',
      { sonando: false },
      false,
      'y también la cola de canciones.',
      'siguió donde iba',
      'Canción 1',
    ],
    [
      'una página perdida tras una caída, en la misma canción, la salta y lo dice',
      { retomadas: 1 },
      true,
      'Se saltó «Canción 1» por si era la causa; si vuelve a pasar, reinicia el equipo.',
      'Pasó',
      'Canción 2',
    ],
  ])('%s', async (_, parcial, perdida, dice, noDice, suena) => {
    rockolaLocal();
    shellFalso.responder('reproductor_leer', { ...SESION, ...parcial });
    shellFalso.responder('vuelta_leer', perdida ? null : { senal: 'SIGSEGV', recientes: 1, minutos: 10 });
    if (perdida) {
      Object.defineProperty(window, '__rkRecuperada', {
        value: Object.freeze({ motivo: 'fallo', recientes: 1, minutos: 10, espera: 0 }),
        configurable: true,
      });
    }
    render(<VistaRaiz />);
    const aviso = await screen.findByRole('alert');
    expect(aviso).toHaveTextContent(dice);
    expect(aviso).not.toHaveTextContent(noDice);
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    expect(document.querySelector('.kv-pie-titulo-texto')).toHaveTextContent(suena);
  });

  it.each([
    ['un arranque propio empieza con la cola vacía', null, false, 0],
    ['una página perdida sigue con su cola aunque el programa no se haya caído', null, true, 2],
  ])('%s', async (_, vuelta, perdida, enCola) => {
    rockolaLocal();
    shellFalso.responder('vuelta_leer', vuelta);
    if (perdida) {
      Object.defineProperty(window, '__rkRecuperada', {
        value: Object.freeze({ motivo: 'fallo', recientes: 1, minutos: 10, espera: 0 }),
        configurable: true,
      });
    }
    render(<VistaRaiz />);
    expect(await screen.findByLabelText('Rockola')).toBeInTheDocument();
    await waitFor(() => expect(shellFalso.llamadasDe('reproductor_guardar').length).toBeGreaterThan(0));
    expect(cola()).toBe(enCola);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('la pantalla externa que estaba abierta se abre otra vez donde estaba', async () => {
    rockolaLocal({ pantallaExterna: 'HDMI-1:1920,0' });
    shellFalso.responder('vuelta_leer', { senal: 'SIGSEGV', recientes: 1, minutos: 10, pantalla: true });
    render(<VistaRaiz />);
    await screen.findByRole('alert');
    expect(pantallaAbrir).toHaveBeenCalledTimes(1);
    expect(pantallaAbrir).toHaveBeenCalledWith('HDMI-1:1920,0');
  });
});

