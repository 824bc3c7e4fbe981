import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { tecladoPredeterminado } from '../teclado/teclas';
import { instalarNavegadorFalso, mediosFalsos, type MediosFalsos } from '../pruebas/llamadaFalsa';
import { CentroVideollamadas } from './CentroVideollamadas';
import type { AccesoLlamada } from './registros';
import { TEXTO_SIN_LLAMADAS } from './reglas';
import { EVENTO_VIDEOLLAMADA, eventoEmitir } from '../comun/eventos';

type Ruta = unknown | ((cuerpo: Record<string, unknown>, ruta: string) => unknown);

const clave = (args: Record<string, unknown>) => `${String(args.metodo)} ${String(args.ruta).split('?')[0]}`;

// The video-call service behind vc_api: one answer per "METHOD /path".
function servicio(rutas: Record<string, Ruta> = {}) {
  const tabla: Record<string, Ruta> = {
    'GET /perfil': { handle: 'bar', nombre: 'Bar', solo_contactos: false },
    'GET /contactos': { contactos: [] },
    'GET /pendientes': { invitaciones: [] },
    'GET /historial': { historial: [] },
    ...rutas,
  };
  shellFalso.responder('vc_api', (args: Record<string, unknown>) => {
    const r = tabla[clave(args)];
    if (r === undefined) throw `sin ruta ${clave(args)}`;
    return typeof r === 'function' ? (r as (c: unknown, ruta: string) => unknown)(args.cuerpo, String(args.ruta)) : r;
  });
  return tabla;
}

const llamadas = (c: string) => shellFalso.llamadasDe('vc_api').filter((l) => clave(l.args) === c);

const acceso = (o: Partial<AccesoLlamada> = {}): AccesoLlamada => ({
  codigo: '123456789',
  codigo_fmt: '123-456-789',
  titulo: '',
  es_anfitrion: true,
  peer: 'p1',
  nombre: 'Bar',
  max: 6,
  senal: { url: 'ws://127.0.0.1:9/senal', token: 'tok' },
  ice: [],
  ...o,
});

const invitacion = (id: number, nombre = 'Ana Pérez', handle = 'ana', titulo = '') => ({
  id,
  de: { nombre, handle },
  titulo,
});

// A ring that can be heard: tones started and contexts closed.
class ContextoAudioFalso {
  static creados: ContextoAudioFalso[] = [];
  tonos: number[] = [];
  cerrado = false;
  currentTime = 0;
  destination = {};
  constructor() {
    ContextoAudioFalso.creados.push(this);
  }
  createOscillator() {
    const tonos = this.tonos;
    const frequency = { value: 0 };
    return {
      type: '',
      frequency,
      connect: (n: unknown) => n,
      start: () => tonos.push(frequency.value),
      stop() {},
    };
  }
  createGain() {
    return {
      gain: { setValueAtTime() {}, linearRampToValueAtTime() {} },
      connect: (n: unknown) => n,
    };
  }
  close() {
    this.cerrado = true;
    return Promise.resolve();
  }
}

let navegador: ReturnType<typeof instalarNavegadorFalso>;

function preparar(opciones: { conexiones?: boolean; medios?: MediosFalsos | null } = {}) {
  navegador?.quitar();
  navegador = instalarNavegadorFalso(opciones);
}

const avanzar = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

async function abrirHub() {
  act(() => {
    eventoEmitir(EVENTO_VIDEOLLAMADA);
  });
  await avanzar();
  return screen.getByRole('dialog', { name: 'Videollamadas' });
}

beforeEach(() => {
  vi.useFakeTimers();
  shellFalso.reiniciar();
  ContextoAudioFalso.creados = [];
  vi.stubGlobal('AudioContext', ContextoAudioFalso);
  Object.defineProperty(navigator, 'vibrate', { value: vi.fn(() => true), configurable: true });
  preparar();
});

afterEach(() => {
  navegador.quitar();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('centro de videollamadas', () => {
  it('no muestra nada hasta su evento; abre el hub con el perfil y se cierra con Escape', async () => {
    servicio();
    const { container } = render(<CentroVideollamadas />);
    await avanzar();
    expect(container).toBeEmptyDOMElement();
    const hub = await abrirHub();
    expect(hub).toHaveTextContent('Tú: @bar');
    expect(llamadas('GET /perfil')).toHaveLength(1);
    await avanzar(8000);
    expect(llamadas('GET /contactos')).toHaveLength(2);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('un perfil que falla deja el aviso, y un clic en él lo borra', async () => {
    servicio({ 'GET /perfil': () => Promise.reject('Primero conecta tu cuenta del servidor en Ajustes.') });
    render(<CentroVideollamadas />);
    await abrirHub();
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent('Primero conecta tu cuenta del servidor en Ajustes.');
    fireEvent.click(aviso);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('invitaciones', () => {
  it('la rechazada no vuelve aunque el servicio la siga listando; sale la siguiente', async () => {
    servicio({
      'GET /pendientes': { invitaciones: [invitacion(1, 'Ana Pérez', 'ana', 'Cumple'), invitacion(2, 'Luis', 'luis')] },
      'POST /invitaciones/1/responder': { ok: true },
      'POST /invitaciones/2/responder': { ok: true },
    });
    render(<CentroVideollamadas />);
    await avanzar();
    const banner = screen.getByRole('alertdialog', { name: 'Videollamada de Ana Pérez' });
    expect(banner).toHaveTextContent('AP');
    expect(banner).toHaveTextContent('@ana · te invita a una videollamada — Cumple');
    expect(within(banner).getByRole('button', { name: 'Aceptar' })).toHaveFocus();
    fireEvent.click(within(banner).getByRole('button', { name: 'Rechazar' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(llamadas('POST /invitaciones/1/responder')[0].args.cuerpo).toEqual({ aceptar: false, bloquear: false });
    await avanzar(4000);
    const otra = screen.getByRole('alertdialog', { name: 'Videollamada de Luis' });
    fireEvent.click(within(otra).getByRole('button', { name: 'Más opciones' }));
    fireEvent.click(within(otra).getByRole('button', { name: 'Rechazar y bloquear a @luis' }));
    expect(llamadas('POST /invitaciones/2/responder')[0].args.cuerpo).toEqual({ aceptar: false, bloquear: true });
    await avanzar(4000);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('un gabinete la contesta con sus teclas: las flechas recorren los botones mientras el foco está en ellos', async () => {
    servicio({ 'GET /pendientes': { invitaciones: [invitacion(3, 'Ana Pérez', 'ana')] }, 'POST /invitaciones/3/responder': { ok: true } });
    const teclado = { ...tecladoPredeterminado(), asignaciones: { izquierda: 'Digit4', aceptar: 'Digit5' } };
    render(<CentroVideollamadas teclado={teclado} />);
    await avanzar();
    const banner = screen.getByRole('alertdialog', { name: 'Videollamada de Ana Pérez' });
    const boton = (nombre: string) => within(banner).getByRole('button', { name: nombre });
    const pulsar = (key: string, code: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key, code });
    pulsar('ArrowRight', 'ArrowRight');
    expect(boton('Más opciones')).toHaveFocus();
    pulsar('ArrowDown', 'ArrowDown');
    expect(boton('Rechazar')).toHaveFocus();
    // With the focus elsewhere the banner leaves the keys alone.
    (document.activeElement as HTMLElement).blur();
    pulsar('ArrowRight', 'ArrowRight');
    expect(banner).not.toContainElement(document.activeElement as HTMLElement);
    boton('Aceptar').focus();
    pulsar('4', 'Digit4');
    expect(boton('Rechazar')).toHaveFocus();
    pulsar('5', 'Digit5');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(llamadas('POST /invitaciones/3/responder')[0].args.cuerpo).toEqual({ aceptar: false, bloquear: false });
  });

  it('aceptar una llamada que ya terminó deja el texto del servicio en el hub', async () => {
    servicio({
      'GET /pendientes': { invitaciones: [invitacion(5)] },
      'POST /invitaciones/5/responder': () => Promise.reject('La llamada ya terminó.'),
    });
    render(<CentroVideollamadas />);
    await avanzar();
    fireEvent.click(screen.getByRole('button', { name: 'Aceptar' }));
    await avanzar();
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('La llamada ya terminó.');
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('suena hasta que se abre la sala, sin sondear en ella, y vuelve a sonar tras la llamada', async () => {
    let pendientes = [invitacion(7)];
    servicio({
      'GET /pendientes': () => ({ invitaciones: pendientes }),
      'POST /invitaciones/7/responder': acceso({ es_anfitrion: false, peer: 'p2' }),
      'POST /llamadas/123456789/salir': { ok: true },
    });
    render(<CentroVideollamadas />);
    await avanzar();
    const [ctx] = ContextoAudioFalso.creados;
    expect(ctx.tonos).toEqual([880, 660]);
    await avanzar(2200);
    expect(ctx.tonos).toEqual([880, 660, 880, 660]);
    expect(navigator.vibrate).toHaveBeenCalledWith([300, 150, 300]);

    fireEvent.click(screen.getByRole('button', { name: 'Aceptar' }));
    await avanzar();
    expect(llamadas('POST /invitaciones/7/responder')[0].args.cuerpo).toEqual({ aceptar: true, bloquear: false });
    expect(screen.getByRole('dialog', { name: 'Sala de espera' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Entrar a la llamada' })).toBeEnabled();
    expect(ctx.cerrado).toBe(true);
    expect(navigator.vibrate).toHaveBeenLastCalledWith(0);
    const sondeos = llamadas('GET /pendientes').length;
    pendientes = [invitacion(8, 'Luis', 'luis')];
    await avanzar(12_000);
    expect(llamadas('GET /pendientes')).toHaveLength(sondeos);
    expect(ctx.tonos).toHaveLength(4);

    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(llamadas('POST /llamadas/123456789/salir')[0].args.cuerpo).toEqual({ peer: 'p2' });
    await avanzar(4000);
    expect(screen.getByRole('alertdialog', { name: 'Videollamada de Luis' })).toBeInTheDocument();
    expect(ContextoAudioFalso.creados).toHaveLength(2);
  });
});

describe('hub: inicio y contactos', () => {
  it('el código solo guarda dígitos, se escribe 123-456-789 y "Unirme" pide los nueve', async () => {
    servicio({ 'POST /llamadas/unirse': acceso({ es_anfitrion: false }) });
    render(<CentroVideollamadas />);
    await abrirHub();
    const campo = screen.getByRole('textbox', { name: 'Código de la llamada' });
    const unirme = screen.getByRole('button', { name: 'Unirme' });
    fireEvent.change(campo, { target: { value: '12a3-45 678' } });
    expect(campo).toHaveValue('123-456-78');
    expect(unirme).toBeDisabled();
    fireEvent.keyDown(campo, { key: 'Enter' });
    expect(llamadas('POST /llamadas/unirse')).toHaveLength(0);
    fireEvent.change(campo, { target: { value: '123-456-789' } });
    expect(campo).toHaveValue('123-456-789');
    expect(unirme).toBeEnabled();
    fireEvent.keyDown(campo, { key: 'Enter' });
    await avanzar();
    expect(llamadas('POST /llamadas/unirse')[0].args.cuerpo).toEqual({ codigo: '123456789' });
    expect(screen.getByRole('dialog', { name: 'Sala de espera' })).toBeInTheDocument();
  });

  it('mientras se crea una llamada, otro "Crear" o la llamada a un contacto no hacen nada', async () => {
    let soltar: (v: unknown) => void = () => {};
    servicio({
      'GET /contactos': { contactos: [{ id: 3, handle: 'ana', alias: '', nombre: 'Ana', en_linea: true }] },
      'POST /llamadas': () => new Promise((r) => (soltar = r)),
    });
    render(<CentroVideollamadas />);
    await abrirHub();
    fireEvent.change(screen.getByRole('textbox', { name: 'Nombre de la llamada' }), { target: { value: '  Cumple  ' } });
    const crear = screen.getByRole('button', { name: 'Crear videollamada' });
    fireEvent.click(crear);
    fireEvent.click(crear);
    fireEvent.click(screen.getByTitle('Llamar a @ana'));
    expect(llamadas('POST /llamadas')).toHaveLength(1);
    expect(llamadas('POST /llamadas')[0].args.cuerpo).toEqual({ titulo: 'Cumple' });
    expect(crear).toBeDisabled();
    soltar(acceso());
    await avanzar();
    expect(screen.getByRole('button', { name: 'Comenzar' })).toBeInTheDocument();
  });

  it('la búsqueda espera 350 ms desde la última tecla y no se hace con menos de 3 letras', async () => {
    servicio({
      'GET /buscar': (_c: unknown, ruta: string) =>
        ruta.endsWith('=ana')
          ? { existe: true, es_yo: false, ya_contacto: false, nombre: 'Ana Pérez', handle: 'ana' }
          : { existe: false, es_yo: false, ya_contacto: false, nombre: '', handle: 'anax' },
    });
    render(<CentroVideollamadas />);
    await abrirHub();
    fireEvent.click(screen.getByRole('tab', { name: 'Contactos' }));
    const campo = screen.getByRole('textbox', { name: 'Usuario del amigo' });
    const guardar = screen.getByRole('button', { name: 'Guardar' });
    fireEvent.change(campo, { target: { value: '@an' } });
    expect(campo).toHaveValue('an');
    expect(guardar).toBeDisabled();
    await avanzar(1000);
    expect(llamadas('GET /buscar')).toHaveLength(0);
    fireEvent.change(campo, { target: { value: 'ana' } });
    await avanzar(349);
    expect(llamadas('GET /buscar')).toHaveLength(0);
    await avanzar(1);
    expect(llamadas('GET /buscar').map((l) => l.args.ruta)).toEqual(['/buscar?handle=ana']);
    expect(screen.getByText('✔ Ana Pérez (@ana)')).toBeInTheDocument();
    expect(guardar).toBeEnabled();
    fireEvent.change(campo, { target: { value: 'anax' } });
    await avanzar(350);
    expect(screen.getByText('No existe ese usuario.')).toBeInTheDocument();
  });

  it('guardar, renombrar (Escape cancela sin cerrar el hub) y borrar reemplazan la lista', async () => {
    const ana = { id: 3, handle: 'ana', alias: '', nombre: 'Ana', en_linea: false };
    servicio({
      'GET /buscar': { existe: true, es_yo: false, ya_contacto: false, nombre: 'Ana', handle: 'ana' },
      'POST /contactos': { contactos: [ana] },
      'POST /contactos/3': (c: Record<string, unknown>) => ({ contactos: [{ ...ana, alias: c.alias }] }),
      'POST /contactos/3/borrar': { contactos: [] },
    });
    render(<CentroVideollamadas />);
    await abrirHub();
    fireEvent.click(screen.getByRole('tab', { name: 'Contactos' }));
    expect(screen.getByText(/para llamarlos con un toque/)).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Usuario del amigo' }), { target: { value: 'ana' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Apodo' }), { target: { value: '  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Guardar' }));
    await avanzar();
    expect(llamadas('POST /contactos')[0].args.cuerpo).toEqual({ handle: 'ana' });
    expect(screen.getByRole('textbox', { name: 'Usuario del amigo' })).toHaveValue('');

    fireEvent.click(screen.getByRole('button', { name: 'Cambiar apodo' }));
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Nuevo apodo' }), { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
    expect(screen.queryByRole('textbox', { name: 'Nuevo apodo' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cambiar apodo' }));
    const apodo = screen.getByRole('textbox', { name: 'Nuevo apodo' });
    fireEvent.change(apodo, { target: { value: 'Anita' } });
    fireEvent.keyDown(apodo, { key: 'Enter' });
    await avanzar();
    expect(screen.getByRole('button', { name: 'Videollamada con Anita' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Eliminar a Anita' }));
    await avanzar();
    expect(llamadas('POST /contactos/3/borrar')).toHaveLength(1);
    expect(screen.queryByRole('button', { name: 'Eliminar a Anita' })).toBeNull();
  });

  it('recientes y perfil', async () => {
    servicio({
      'GET /historial': {
        historial: [
          { titulo: '', codigo: '987654321', con: ['Ana', 'Luis'], segundos: 3725, fecha: '2025-03-07 21:05:00' },
          { titulo: 'Sola', codigo: '111222333', con: [], segundos: 0, fecha: '2025-03-06T10:00:00' },
        ],
      },
      'POST /perfil': (c: Record<string, unknown>) => c,
    });
    render(<CentroVideollamadas />);
    await abrirHub();
    fireEvent.click(screen.getByRole('tab', { name: 'Recientes' }));
    await avanzar();
    const items = screen.getAllByRole('listitem');
    expect(items[0]).toHaveTextContent('987-654-321Con Ana, Luis · 1:02:05');
    expect(items[1]).toHaveTextContent('SolaSin más participantes');
    expect(items[1]).not.toHaveTextContent('·');

    fireEvent.click(screen.getByRole('tab', { name: 'Mi perfil' }));
    const usuario = screen.getByRole('textbox', { name: 'Usuario' });
    expect(usuario).toHaveValue('bar');
    fireEvent.change(usuario, { target: { value: '@el bar!' } });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Solo recibir llamadas de mis contactos' }));
    fireEvent.click(screen.getByRole('button', { name: 'Guardar cambios' }));
    await avanzar();
    expect(llamadas('POST /perfil')[0].args.cuerpo).toEqual({ handle: 'elbar', nombre: 'Bar', solo_contactos: true });
    expect(screen.getByRole('button', { name: '✔ Guardado' })).toBeInTheDocument();
    expect(screen.getByText('@elbar')).toBeInTheDocument();
    await avanzar(2500);
    expect(screen.getByRole('button', { name: 'Guardar cambios' })).toBeInTheDocument();
  });
});

// Creates a call as host (or joins as guest) and reaches the in-call screen with these peers.
async function enLlamada(anfitrion: boolean, peers: string[], max = 6) {
  servicio({
    'POST /llamadas': acceso({ es_anfitrion: true, max }),
    'POST /llamadas/unirse': acceso({ es_anfitrion: false, peer: 'p9', max }),
    'POST /llamadas/123456789/salir': { ok: true },
    'POST /llamadas/123456789/terminar': { ok: true },
    'POST /llamadas/123456789/expulsar': { ok: true },
    'POST /llamadas/123456789/invitar': (c: Record<string, unknown>) =>
      c.handle === 'luis' ? { nota: '', en_linea: false } : { nota: `Invitación enviada a @${String(c.handle)}.`, en_linea: true },
    'GET /contactos': {
      contactos: [
        { id: 1, handle: 'ana', alias: '', nombre: 'Ana', en_linea: true },
        { id: 2, handle: 'luis', alias: 'Lucho', nombre: 'Luis', en_linea: false },
      ],
    },
  });
  render(<CentroVideollamadas />);
  await abrirHub();
  if (anfitrion) fireEvent.click(screen.getByRole('button', { name: 'Crear videollamada' }));
  else {
    fireEvent.change(screen.getByRole('textbox', { name: 'Código de la llamada' }), { target: { value: '123456789' } });
    fireEvent.click(screen.getByRole('button', { name: 'Unirme' }));
  }
  await avanzar();
  fireEvent.click(screen.getByRole('button', { name: anfitrion ? 'Comenzar' : 'Entrar a la llamada' }));
  const ws = navegador.sockets[0];
  act(() => {
    ws.abrir();
    ws.recibir({
      t: 'bienvenida',
      max,
      peers: peers.map((p) => ({ peer: p, nombre: `Nombre ${p}`, audio: true, video: true })),
    });
  });
  await avanzar();
  return ws;
}

describe('en la llamada', () => {
  it('solo, espera a los demás; el anfitrión solo que sale termina la llamada sin preguntar', async () => {
    const ws = await enLlamada(true, []);
    expect(ws.enviados[0]).toEqual({ t: 'hola', token: 'tok' });
    const pantalla = screen.getByRole('dialog', { name: 'Videollamada' });
    expect(pantalla).toHaveAttribute('data-estado', 'en-llamada');
    expect(screen.getByRole('status')).toHaveTextContent('Esperando a los demás…');
    expect(pantalla).toHaveTextContent('Comparte el código 123-456-789 o invita a un contacto.');
    fireEvent.click(screen.getByRole('button', { name: 'Salir de la llamada' }));
    expect(llamadas('POST /llamadas/123456789/terminar')).toHaveLength(1);
    expect(llamadas('POST /llamadas/123456789/salir')).toHaveLength(0);
    expect(ws.cierre).toEqual({ codigo: 1000, motivo: 'fin' });
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
  });

  it('un invitado solo sale; el anfitrión con gente elige en la hoja', async () => {
    await enLlamada(false, ['p1']);
    fireEvent.click(screen.getByRole('button', { name: 'Salir de la llamada' }));
    expect(llamadas('POST /llamadas/123456789/salir')[0].args.cuerpo).toEqual({ peer: 'p9' });
    expect(llamadas('POST /llamadas/123456789/terminar')).toHaveLength(0);
  });

  it('el anfitrión con gente: "Seguir" cierra la hoja y "Terminar para todos" termina', async () => {
    await enLlamada(true, ['p2']);
    expect(screen.getByRole('status')).toHaveTextContent('0:00');
    await avanzar(61_000);
    expect(screen.getByRole('status')).toHaveTextContent('1:01');
    fireEvent.click(screen.getByRole('button', { name: 'Salir de la llamada' }));
    fireEvent.click(screen.getByRole('button', { name: 'Seguir en la llamada' }));
    expect(screen.queryByRole('dialog', { name: '¿Salir de la llamada?' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Salir de la llamada' }));
    fireEvent.click(screen.getByRole('button', { name: 'Terminar para todos' }));
    expect(llamadas('POST /llamadas/123456789/terminar')).toHaveLength(1);
  });

  it('cuando el anfitrión termina, el invitado vuelve al hub con el motivo', async () => {
    const ws = await enLlamada(false, ['p1']);
    act(() => ws.recibir({ t: 'terminada' }));
    await avanzar();
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('El anfitrión terminó la llamada.');
    expect(llamadas('POST /llamadas/123456789/salir')).toHaveLength(0);
  });

  it('una cámara apagada muestra las iniciales en su sitio; el anfitrión puede quitar a alguien', async () => {
    const ws = await enLlamada(true, ['p2', 'p3']);
    act(() => ws.recibir({ t: 'estado', peer: 'p2', audio: false, video: false }));
    const tile = document.querySelector('[data-peer="p2"]') as HTMLElement;
    expect(tile.querySelector('video')).toHaveAttribute('hidden');
    expect(tile).toHaveTextContent('NP');
    expect(within(tile).getByRole('img', { name: 'Micrófono apagado' })).toBeInTheDocument();
    expect([...document.querySelectorAll('[data-peer]')].map((e) => e.getAttribute('data-peer'))).toEqual(['p2', 'p3']);
    fireEvent.click(within(tile).getByRole('button', { name: 'Quitar a Nombre p2' }));
    expect(llamadas('POST /llamadas/123456789/expulsar')[0].args.cuerpo).toEqual({ peer: 'p2' });
  });

  it('con max 6 y cinco más la hoja dice "llena" y no deja invitar', async () => {
    await enLlamada(true, ['p2', 'p3', 'p4', 'p5', 'p6']);
    fireEvent.click(screen.getByRole('button', { name: 'Agregar personas' }));
    await avanzar();
    const hoja = screen.getByRole('dialog', { name: 'Agregar personas' });
    expect(hoja).toHaveTextContent('6 de 6 en la llamada · llena. También pueden entrar con el código 123-456-789.');
    for (const b of within(hoja).getAllByRole('button', { name: /^Invitar/ })) expect(b).toBeDisabled();
  });

  it('la hoja de invitar muestra el estado de cada invitación', async () => {
    await enLlamada(true, ['p2']);
    fireEvent.click(screen.getByRole('button', { name: 'Agregar personas' }));
    await avanzar();
    const hoja = screen.getByRole('dialog', { name: 'Agregar personas' });
    expect(hoja).toHaveTextContent('2 de 6 en la llamada. También');
    fireEvent.click(within(hoja).getByRole('button', { name: 'Invitar a Ana' }));
    expect(hoja).toHaveTextContent('…');
    await avanzar();
    expect(hoja).toHaveTextContent('Invitación enviada a @ana.');
    expect(within(hoja).getByRole('button', { name: 'Invitar a Ana' })).toBeDisabled();
    fireEvent.click(within(hoja).getByRole('button', { name: 'Invitar a Lucho' }));
    await avanzar();
    expect(hoja).toHaveTextContent('Invitación enviada (sin conexión ahora)');
    fireEvent.change(within(hoja).getByRole('textbox', { name: 'Usuario a invitar' }), { target: { value: '@pepe' } });
    fireEvent.click(within(hoja).getByRole('button', { name: 'Invitar' }));
    await avanzar();
    expect(llamadas('POST /llamadas/123456789/invitar').at(-1)!.args.cuerpo).toEqual({ handle: 'pepe' });
    expect(hoja).toHaveTextContent('@pepe: Invitación enviada a @pepe.');
    fireEvent.click(within(hoja).getByRole('button', { name: 'Cerrar' }));
    expect(screen.queryByRole('dialog', { name: 'Agregar personas' })).toBeNull();
  });

  it('sin segunda cámara no hay "Cambiar de cámara"; con dos, en ambas pantallas', async () => {
    await enLlamada(true, []);
    expect(screen.queryByRole('button', { name: 'Cambiar de cámara' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Salir de la llamada' }));
    preparar({ medios: mediosFalsos({ camaras: 2 }) });
    fireEvent.click(screen.getByRole('button', { name: 'Crear videollamada' }));
    await avanzar();
    expect(screen.getByRole('button', { name: 'Cambiar de cámara' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Apagar micrófono' }));
    expect(screen.getByRole('button', { name: 'Encender micrófono' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('sin cámara el botón de cámara queda deshabilitado y se entra con audio', async () => {
    preparar({ medios: mediosFalsos({ cam: false }) });
    const ws = await enLlamada(true, ['p2']);
    expect(screen.getByRole('button', { name: 'Encender cámara' })).toBeDisabled();
    expect(ws.enviados[1]).toEqual({ t: 'estado', audio: true, video: false });
  });
});

describe('un equipo sin conexiones de video', () => {
  it('al aceptar, la sala dice por qué, devuelve el lugar una vez y se cierra limpia', async () => {
    preparar({ conexiones: false });
    servicio({
      'GET /pendientes': { invitaciones: [invitacion(4)] },
      'POST /invitaciones/4/responder': acceso({ es_anfitrion: false, peer: 'p3' }),
      'POST /llamadas/123456789/salir': { ok: true },
    });
    render(<CentroVideollamadas />);
    await avanzar();
    fireEvent.click(screen.getByRole('button', { name: 'Aceptar' }));
    await avanzar();
    const sala = screen.getByRole('dialog', { name: 'Sala de espera' });
    expect(within(sala).getByRole('alert')).toHaveTextContent(TEXTO_SIN_LLAMADAS);
    expect(within(sala).getByRole('button', { name: 'Entrar a la llamada' })).toBeDisabled();
    expect(navegador.medios!.pedidos).toEqual([]);
    expect(llamadas('POST /llamadas/123456789/salir')).toHaveLength(1);
    fireEvent.click(within(sala).getByRole('button', { name: 'Cancelar' }));
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
    expect(llamadas('POST /llamadas/123456789/salir')).toHaveLength(1);
    expect(navegador.sockets).toEqual([]);
  });
});
