import { shellFalso } from '../pruebas/shellFalso';
import type { Monitor } from '../shell';
import { pantallaAbierta, pantallaAbrir, pantallaCerrar, pantallasListar } from './ventanaPantalla';

const monitor = (name: string | null, x: number, y: number, width = 1920, height = 1080, scaleFactor = 1): Monitor => ({
  name,
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

const VENTANA = ['plugin:webview|create_webview_window', 'plugin:window|'];
const llamadasVentana = () =>
  shellFalso.llamadas.filter((l) => VENTANA.some((p) => l.cmd.startsWith(p)) && l.cmd !== 'plugin:window|get_all_windows' && !l.cmd.includes('monitor'));

beforeEach(() => {
  shellFalso.reiniciar();
  for (const op of ['set_fullscreen', 'set_position', 'set_size', 'show', 'set_focus', 'close']) shellFalso.responder(`plugin:window|${op}`, null);
  shellFalso.responder('plugin:webview|create_webview_window', null);
  shellFalso.responder('plugin:window|get_all_windows', ['main']);
});

describe('pantallasListar', () => {
  it('id con nombre y posición física, nombre con tamaño, y el monitor de la cantarel marcado', async () => {
    shellFalso.responder('plugin:window|available_monitors', [monitor('HDMI-1', 0, 0), monitor(null, 1920, 0, 1280, 720), monitor('', 0, 1080)]);
    shellFalso.responder('plugin:window|current_monitor', monitor('HDMI-1', 0, 0));
    expect(await pantallasListar()).toEqual([
      { id: 'HDMI-1:0,0', nombre: 'HDMI-1 · 1920 × 1080', actual: true },
      { id: 'Pantalla:1920,0', nombre: 'Pantalla 2 · 1280 × 720', actual: false },
      { id: 'Pantalla:0,1080', nombre: 'Pantalla 3 · 1920 × 1080', actual: false },
    ]);
  });

  it('sin monitor actual ninguno está marcado', async () => {
    shellFalso.responder('plugin:window|available_monitors', [monitor('A', 0, 0)]);
    shellFalso.responder('plugin:window|current_monitor', null);
    expect((await pantallasListar())[0].actual).toBe(false);
  });
});

describe('pantallaAbrir', () => {
  beforeEach(() => {
    shellFalso.responder('plugin:window|available_monitors', [monitor('DP-1', 0, 0), monitor('TV', 3840, 0, 3840, 2160, 2)]);
  });

  it('crea la ventana en el monitor (en unidades lógicas), la pone a pantalla completa y devuelve el foco', async () => {
    await pantallaAbrir('TV:3840,0');
    expect(llamadasVentana().map((l) => [l.cmd, l.args])).toEqual([
      [
        'plugin:webview|create_webview_window',
        {
          label: 'pantalla',
          options: {
            url: 'index.html?pantalla=1',
            title: 'RukCantarel · Video',
            x: 1920,
            y: 0,
            width: 1920,
            height: 1080,
            decorations: false,
            focus: false,
            backgroundColor: '#000000',
          },
        },
      ],
      ['plugin:window|set_fullscreen', { label: 'pantalla', value: false }],
      ['plugin:window|set_position', { label: 'pantalla', value: { x: 3840, y: 0 } }],
      ['plugin:window|set_size', { label: 'pantalla', value: { width: 3840, height: 2160 } }],
      ['plugin:window|set_fullscreen', { label: 'pantalla', value: true }],
      ['plugin:window|show', { label: 'pantalla' }],
      ['plugin:window|set_focus', { label: 'main' }],
    ]);
  });

  it('con la ventana ya abierta sólo la mueve', async () => {
    shellFalso.responder('plugin:window|get_all_windows', ['main', 'pantalla']);
    await pantallaAbrir('DP-1:0,0');
    const cmds = llamadasVentana().map((l) => l.cmd);
    expect(cmds).not.toContain('plugin:webview|create_webview_window');
    expect(llamadasVentana()[1].args).toEqual({ label: 'pantalla', value: { x: 0, y: 0 } });
  });

  it('un monitor desconectado después de listar falla con su texto y no deja ventana', async () => {
    await expect(pantallaAbrir('HDMI-9:0,0')).rejects.toBe('La pantalla seleccionada se desconectó. Actualiza la lista.');
    expect(llamadasVentana()).toEqual([]);
  });

  it('si la ventana no se puede crear falla con el texto del programa', async () => {
    shellFalso.fallar('plugin:webview|create_webview_window', 'no se pudo crear la ventana pantalla');
    await expect(pantallaAbrir('TV:3840,0')).rejects.toBe('no se pudo crear la ventana pantalla');
    expect(llamadasVentana().map((l) => l.cmd)).toEqual(['plugin:webview|create_webview_window']);
  });
});

describe('pantallaAbierta y pantallaCerrar', () => {
  it.each([
    [['main'], false],
    [['main', 'pantalla'], true],
  ])('ventanas %o: abierta %s, cerrar la cierra sólo si existe', async (ventanas, abierta) => {
    shellFalso.responder('plugin:window|get_all_windows', ventanas);
    expect(await pantallaAbierta()).toBe(abierta);
    await pantallaCerrar();
    expect(shellFalso.llamadasDe('plugin:window|close').map((l) => l.args)).toEqual(abierta ? [{ label: 'pantalla' }] : []);
  });
});
