import { act, fireEvent, screen } from '@testing-library/react';
import type { Ajustes } from '../tipos/ajustes';
import type { RespuestaEstado } from '../tipos/cuenta';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { olvidarBaseMedios } from '../reproductor/medios';
import { SinVeredicto, shellFalso } from '../pruebas/shellFalso';
import { montarVistaCantarel, propsVistaCantarel } from '../pruebas/arnesCantarel';
import { pistaDePrueba } from '../pruebas/pistas';
import { PAUSAS_RELECTURA_MS } from '../comun/releer';
import { cuentaEstado, pedidosFijar } from '../cuenta/almacenCuenta';
import { comandoRemoto } from './remoto';
import { VistaCantarel, type PropsVistaCantarel } from './VistaCantarel';
import { EVENTO_CONFIG_REMOTA, eventoEscuchar } from '../comun/eventos';

// The account status on the jukebox: the read when the view starts and the panel's poll with
// its remote commands.

describe('órdenes remotas', () => {
  it.each<[string, string[]]>([
    ['volume:35', ['volumen 0.35']],
    ['volume:250', ['volumen 1']],
    ['volume:-5', ['volumen 0']],
    ['volume:', ['volumen 0']],
    ['volume: 40 ', ['volumen 0.4']],
    ['volume:50:10', ['volumen 0.5']],
    ['volume:abc', []],
    ['volume:Infinity', []],
    ['play_pause', ['alternar']],
    ['next', ['siguiente']],
    ['permisos', []],
    ['Volume:10', []],
    ['', []],
  ])('%j', (comando, hecho) => {
    const visto: string[] = [];
    comandoRemoto(comando, {
      alternar: () => visto.push('alternar'),
      siguiente: () => visto.push('siguiente'),
      setVolumen: (v) => visto.push(`volumen ${typeof v === 'number' ? Math.round(v * 1000) / 1000 : '?'}`),
    });
    expect(visto).toEqual(hecho);
  });
});

const perfil = (extra: Record<string, unknown> = {}) => ({ usuario: 'bar', creditos: 40, mensaje: null, ...extra });

function props(ajustes: Partial<Ajustes>): PropsVistaCantarel {
  const a = { ...ajustesPredeterminados(), fuente: 'servidor', token: 'tok', ...ajustes } as Ajustes;
  return propsVistaCantarel({ ajustes: a, fuente: a.fuente === 'local' ? 'local' : 'servidor' });
}
const creditos = () => cuentaEstado().creditos;

const montar = montarVistaCantarel;

const avanzar = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));
const estados = () => shellFalso.llamadasDe('ondal_estado').length;

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('stream_base', 'http://127.0.0.1:9/tk');
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('estado de la cuenta en la rockola', () => {
  it('la lectura inicial pone saldo y anuncio y manda la configuración remota', async () => {
    const config = vi.fn();
    const quitar = eventoEscuchar(EVENTO_CONFIG_REMOTA, config);
    const respuesta: RespuestaEstado = {
      perfil: perfil({ mensaje: 'Hoy 2x1', pedidos: { url: 'HTTPS://bar.mx/pedir/abc123' }, configApp: { version: 3 } }),
      comando: 'next',
    };
    shellFalso.responder('ondal_estado', respuesta);
    await montar(props({ escucharPanel: false }));
    quitar();
    expect(estados()).toBe(1);
    expect(creditos()).toBe(40);
    expect(document.querySelector('.kv-anuncio')).toHaveTextContent('Hoy 2x1');
    expect(document.querySelector('.kv-anuncio .bi-megaphone-fill')).not.toBeNull();
    expect(config.mock.calls[0][0]).toEqual({ version: 3 });
    // Without the panel's control no poll follows.
    await avanzar(60_000);
    expect(estados()).toBe(1);
  });

  it('con la fuente local no se pide nada, y el código de pedidos se va', async () => {
    pedidosFijar('https://bar.mx/pedir/abc123');
    await montar(props({ fuente: 'local' }));
    await avanzar(60_000);
    expect(estados()).toBe(0);
    expect(cuentaEstado().pedidosUrl).toBeNull();
    expect(document.querySelector('.kv-qr-pedidos')).toBeNull();
  });

  it('el sondeo: a los 4 s y cada 15 s; sus órdenes llegan al reproductor y un fallo se calla', async () => {
    let orden: string | null = null;
    let saldo = 40;
    shellFalso.responder('ondal_estado', () => {
      const r = { perfil: perfil({ creditos: saldo, mensaje: saldo > 40 ? 'Nuevo anuncio' : null }), comando: orden };
      orden = null;
      return r;
    });
    const { container } = await montar(props({}));
    const video = container.querySelector('video')!;
    expect(estados()).toBe(1);
    await avanzar(3_900);
    expect(estados()).toBe(1);
    orden = 'volume:35';
    saldo = 55;
    await avanzar(100);
    expect(estados()).toBe(2);
    expect(video.volume).toBeCloseTo(0.35);
    expect(creditos()).toBe(55);
    expect(document.querySelector('.kv-anuncio')).toHaveTextContent('Nuevo anuncio');
    await avanzar(10_999);
    expect(estados()).toBe(2);
    shellFalso.fallar('ondal_estado', 'No se pudo conectar con el servidor: sin red');
    await avanzar(1);
    expect(estados()).toBe(3);
    expect(video.volume).toBeCloseTo(0.35);
    await avanzar(15_000);
    expect(estados()).toBe(4);
  });

  it('otro token reinicia el sondeo; una respuesta que llega tras pararlo se descarta', async () => {
    const pedidas = shellFalso.retener('ondal_estado');
    const p = props({});
    const r = await montar(p);
    await avanzar(4_000);
    expect(pedidas).toHaveLength(2);
    r.rerender(<VistaCantarel {...p} ajustes={{ ...p.ajustes, fuente: 'local' }} fuente="local" />);
    await act(async () => {});
    void pedidas[1].resolver({ perfil: perfil(), comando: 'volume:10' });
    await avanzar(1);
    expect(r.container.querySelector('video')!.volume).toBeCloseTo(0.9);
    await avanzar(60_000);
    expect(pedidas).toHaveLength(2);
    r.rerender(<VistaCantarel {...p} ajustes={{ ...p.ajustes, token: 'otro' }} />);
    await act(async () => {});
    await avanzar(4_000);
    expect(pedidas).toHaveLength(4);
  });
});

// A star whose reply was lost while the server went away for longer than the re-reads wait:
// the next status read that answers reads the favourites again.
it('los favoritos que se quedaron debiendo se leen con la siguiente respuesta del estado', async () => {
  const ruta = '/player/media?f=a.mp3';
  const sinRed = 'No se pudo conectar con el servidor: sin red';
  const estrella = () => screen.getByRole('button', { name: 'Favorito' }).getAttribute('aria-pressed');
  const lecturas = () => shellFalso.llamadasDe('ondal_catalogo').length;
  const todasLasPausas = PAUSAS_RELECTURA_MS.reduce<number>((a, b) => a + b, 0);
  shellFalso.responder('ondal_estado', { perfil: perfil(), comando: null });
  shellFalso.fallar(
    'ondal_favorito',
    new SinVeredicto(
        'No se pudo conectar con el servidor: el servidor cerró la conexión sin responder (127.0.0.1:41234). ' +
      'La petición ya había salido: no se sabe si el servidor la aplicó.',
      ),
  );
  shellFalso.fallar('ondal_catalogo', sinRed);
  await montar({ ...props({ skin: 'brindex' }), pistas: [pistaDePrueba('1', { origen: 'servidor', ruta })] });
  fireEvent.click(screen.getByRole('button', { name: 'Favorito' }));
  // The server goes away: the status and every re-read fail until the re-reads give up.
  shellFalso.fallar('ondal_estado', sinRed);
  await avanzar(todasLasPausas + 60_000);
  expect(lecturas()).toBe(PAUSAS_RELECTURA_MS.length);
  expect(estrella()).toBe('false');

  // The server is back, and has the favourite: the next status poll answers.
  shellFalso.responder('ondal_estado', { perfil: perfil(), comando: null });
  shellFalso.responder('ondal_catalogo', { media: [], favoritos: [ruta] });
  await avanzar(15_000);
  expect(lecturas()).toBe(PAUSAS_RELECTURA_MS.length + 1);
  expect(estrella()).toBe('true');
  // Read once: nothing is owed any more.
  await avanzar(60_000);
  expect(lecturas()).toBe(PAUSAS_RELECTURA_MS.length + 1);
});
