import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConCodigo, SinVeredicto, shellFalso } from '../pruebas/shellFalso';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { Historial, PanelControl, SesionEquipo } from '../tipos/panel';
import type { Perfil } from '../tipos/cuenta';
import { cuentaEstado } from '../cuenta/almacenCuenta';
import { PanelBar } from './PanelBar';

const perfil = (c: Partial<Perfil> = {}): Perfil => ({
  usuario: 'bar', nombre: 'Bar La Esquina', rol: 'bar', creditos: 100, monedas: true, mensaje: null,
  mantenimiento: false, umbralBajo: 5, ...c,
});
const control = (c: Partial<PanelControl> = {}): PanelControl => ({
  perfil: perfil(), bloqueadas: [], recientes: [], ahora: null, ...c,
});
const historial = (c: Partial<Historial> = {}): Historial => ({
  reproducciones: [], creditos: [], populares: [], resumen: { hoy: 3, total: 10, cargadoMes: 40, saldo: 100 }, ...c,
});
const SESIONES: SesionEquipo[] = [
  { id: 'aaaaaaaa-1111', nombre: 'Barra', so: 'linux', version_app: '1.1.0', equipo_id: 'eq-barra-0123456789abcdef', ultimo_latido: null, baneado: false },
  { id: 'bbbbbbbb-2222', nombre: 'Terraza', so: 'linux', version_app: '1.1.0', equipo_id: 'eq-terraza-0123456789', ultimo_latido: null, baneado: false },
];

function servidor({ sesiones = SESIONES, estado = {} as Record<string, unknown>, ctl = control(), hist = historial() } = {}) {
  shellFalso.responder('ondal_control', ctl);
  shellFalso.responder('ondal_historial', hist);
  shellFalso.responder('ondal_equipos', { sesiones });
  shellFalso.responder('equipo_estado', estado);
}

const ajustes = (c: Partial<Ajustes> = {}): Ajustes => ({
  ...ajustesPredeterminados(), servidor: 'https://ondal.example', token: 't', nombre: 'Mi bar', usuario: 'local', ...c,
});

async function abrir(a: Ajustes = ajustes()) {
  const onVolver = vi.fn();
  render(<PanelBar ajustes={a} onVolver={onVolver} />);
  await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
  return { onVolver };
}

const boton = (nombre: string | RegExp) => screen.getByRole('button', { name: nombre });
const seccion = (nombre: string) => fireEvent.click(within(screen.getByRole('navigation', { name: 'Secciones del panel del bar' })).getByRole('button', { name: nombre }));
const eleccionEquipo = () => screen.getByRole('combobox', { name: 'Equipo que quieres controlar' }) as HTMLSelectElement;
const cargasHechas = () => shellFalso.llamadasDe('ondal_control').length;

beforeEach(() => shellFalso.reiniciar());

describe('carga', () => {
  it('antes y después de la primera carga: cifras, estado, título, pie y el saldo publicado', async () => {
    const controles = shellFalso.retener('ondal_control');
    servidor();
    render(<PanelBar ajustes={ajustes()} onVolver={() => {}} />);
    const cifras = screen.getByRole('region', { name: 'Cifras del bar' });
    expect(cifras).toHaveTextContent('Saldo disponible—créditos');
    expect(cifras).toHaveTextContent('Equipos conectados—sesiones');
    expect(screen.getByText('Conectando con Ondal')).toBeInTheDocument();
    expect(screen.getByText('Consultando la actividad del bar…')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Mi bar');
    expect(boton('Actualizar')).toHaveAttribute('aria-disabled', 'true');
    expect(shellFalso.llamadasDe('ondal_historial')[0].args).toEqual({ periodo: '30', orden: 'newest' });

    await act(() => controles[0].resolver(control({ perfil: perfil({ creditos: 77 }) })));
    expect(cifras).toHaveTextContent('Saldo disponible77créditos');
    expect(cifras).toHaveTextContent('Reproducciones hoy3canciones');
    expect(cifras).toHaveTextContent('Créditos cargados este mes40ingresados');
    expect(cifras).toHaveTextContent('de 2 sesiones');
    expect(screen.getByText('Cuenta operativa')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Bar La Esquina');
    expect(screen.getByText('RUKCANTAREL · Operación conectada a Ondal · bar')).toBeInTheDocument();
    expect(cuentaEstado().creditos).toBe(77);
  });

  it.each([
    ['sin lista de sesiones', () => shellFalso.responder('ondal_equipos', { otra: 1 }), 'Respuesta del servidor ilegible: falta la lista de sesiones'],
    ['un comando que falla', () => shellFalso.fallar('ondal_historial', 'No se pudo conectar con el servidor: x'), 'No se pudo conectar con el servidor: x'],
  ])('%s: la carga muestra el error y deja todo como estaba', async (_, romper, texto) => {
    servidor();
    await abrir();
    romper();
    shellFalso.responder('ondal_control', control({ perfil: perfil({ creditos: 5 }) }));
    fireEvent.click(boton('Actualizar'));
    expect(await screen.findByRole('alert')).toHaveTextContent(texto);
    expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent('Saldo disponible100créditos');
    expect(eleccionEquipo().options).toHaveLength(2);
  });

  // Whether the account could not be reached at all is the failure's code, whatever its words.
  const SIN_CONEXION = 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137';
  it.each<[string, string, unknown, string]>([
    ['sin conexión', SIN_CONEXION, new ConCodigo(SIN_CONEXION, CODIGOS_COMUNES.sinConexion), 'Sin conexión con Ondal'],
    ['sin conexión, con otras palabras', 'La red se fue.', new ConCodigo('La red se fue.', CODIGOS_COMUNES.sinConexion), 'Sin conexión con Ondal'],
    ['las palabras de sin conexión, sin su código', SIN_CONEXION, SIN_CONEXION, 'Ondal no respondió'],
    ['otra falla', 'El servidor respondió 500.', new ConCodigo('El servidor respondió 500.', CODIGOS_COMUNES.respuestaInesperada), 'Ondal no respondió'],
  ])('%s en la primera carga: nada dice que conecta ni cuenta créditos que no leyó', async (_, texto, falla, chip) => {
    servidor();
    shellFalso.fallar('ondal_control', falla);
    render(<PanelBar ajustes={ajustes()} onVolver={() => {}} />);
    expect(await screen.findByRole('alert')).toHaveTextContent(texto);
    expect(screen.getByText(chip)).toBeInTheDocument();
    expect(screen.queryByText('Conectando con Ondal')).toBeNull();
    expect(screen.getByRole('region', { name: 'Créditos y folios' })).toHaveTextContent('— créditos disponibles');
    expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent(
      'Saldo disponible—créditosReproducciones hoy—cancionesCréditos cargados este mes—ingresadosEquipos conectados—sesiones',
    );
  });

  it('cifras con el formato de toda la página y el singular para uno', async () => {
    servidor({
      sesiones: [SESIONES[0]],
      ctl: control({ perfil: perfil({ creditos: 1 }) }),
      hist: historial({
        resumen: { hoy: 1, total: 1, cargadoMes: 1250, saldo: 1 },
        populares: [{ pista: 'Cielito lindo', veces: 1250 }],
        creditos: [{ cantidad: 1, fecha: 'f' }],
      }),
    });
    await abrir();
    expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent(
      'Saldo disponible1créditoReproducciones hoy1canciónCréditos cargados este mes1,250ingresadosEquipos conectados0de 1 sesión',
    );
    expect(screen.getByRole('region', { name: 'Créditos y folios' })).toHaveTextContent('1 crédito disponible');
    expect(screen.getByRole('region', { name: 'Las favoritas del público' })).toHaveTextContent('Cielito lindo1,250');
    seccion('Historial');
    expect(screen.getByText('+1 crédito')).toBeInTheDocument();
  });

  it('una carga lenta de 7 días que termina después de una de 30 no cambia nada', async () => {
    servidor();
    await abrir();
    const historiales = shellFalso.retener('ondal_historial');
    seccion('Historial');
    const periodo = screen.getByRole('combobox', { name: 'Periodo del historial' });
    fireEvent.change(periodo, { target: { value: '7' } });
    fireEvent.change(periodo, { target: { value: '30' } });
    expect(historiales.map((h) => h.args.periodo)).toEqual(['7', '30']);
    await act(() => historiales[1].resolver(historial({ reproducciones: [{ pista: 'Treinta días', fecha: 'f' }] })));
    await act(() => historiales[0].resolver(historial({ reproducciones: [{ pista: 'Siete días', fecha: 'f' }] })));
    expect(screen.getByText('Treinta días')).toBeInTheDocument();
    expect(screen.queryByText('Siete días')).toBeNull();
    expect(periodo).toHaveValue('30');
    expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled');
  });

  it('una carga reemplaza lo que se editó del formulario del bar; un mensaje enciende el interruptor', async () => {
    servidor({ ctl: control({ perfil: perfil({ mensaje: 'Hoy 2×1', umbralBajo: 9 }) }) });
    await abrir();
    seccion('Control del bar');
    const anuncio = screen.getByRole('textbox', { name: 'Anuncio del establecimiento' });
    expect(anuncio).toHaveValue('Hoy 2×1');
    expect(screen.getByRole('switch', { name: /Mostrar anuncio en la cantarel/ })).toBeChecked();
    expect(screen.getByRole('spinbutton', { name: 'Umbral de aviso de saldo bajo' })).toHaveValue(9);
    fireEvent.change(anuncio, { target: { value: 'a medias' } });
    shellFalso.responder('ondal_control', control({ perfil: perfil({ mensaje: null }) }));
    fireEvent.click(boton('Actualizar'));
    await waitFor(() => expect(anuncio).toHaveValue(''));
    expect(screen.getByRole('switch', { name: /Mostrar anuncio en la cantarel/ })).not.toBeChecked();
  });
});

describe('equipo y comandos remotos', () => {
  it.each([
    [{ sesion: 'bbbbbbbb-2222' }, 'bbbbbbbb-2222'],
    [{}, 'aaaaaaaa-1111'],
  ])('estado %j elige %s; lo elegido a mano sigue tras Actualizar y tras cambiar el periodo', async (estado, elegido) => {
    servidor({ estado });
    await abrir();
    expect(eleccionEquipo()).toHaveValue(elegido);
    expect(Array.from(eleccionEquipo().options).map((o) => o.text)).toEqual(['Barra · aaaaaaaa', 'Terraza · bbbbbbbb']);
    const otro = elegido === 'aaaaaaaa-1111' ? 'bbbbbbbb-2222' : 'aaaaaaaa-1111';
    fireEvent.change(eleccionEquipo(), { target: { value: otro } });
    fireEvent.click(boton('Actualizar'));
    await waitFor(() => expect(cargasHechas()).toBe(2));
    await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
    seccion('Historial');
    fireEvent.change(screen.getByRole('combobox', { name: 'Periodo del historial' }), { target: { value: '90' } });
    await waitFor(() => expect(cargasHechas()).toBe(3));
    seccion('Resumen');
    await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
    expect(eleccionEquipo()).toHaveValue(otro);
  });

  it('sin equipos los tres botones fallan sin llamar al programa', async () => {
    servidor({ sesiones: [] });
    await abrir();
    expect(Array.from(eleccionEquipo().options).map((o) => o.text)).toEqual(['Sin equipos vinculados']);
    for (const nombre of ['Pausa / continuar', 'Siguiente', 'Aplicar volumen']) {
      fireEvent.click(boton(nombre));
      expect(await screen.findByRole('alert')).toHaveTextContent('Selecciona un equipo vinculado para enviar el comando.');
    }
    expect(shellFalso.llamadasDe('ondal_comando')).toHaveLength(0);
  });

  it('pausa y siguiente mandan value 50; el volumen, lo que marca el deslizador y sólo al aplicarlo', async () => {
    servidor();
    shellFalso.responder('ondal_comando', null);
    await abrir();
    fireEvent.change(screen.getByRole('slider', { name: /Volumen remoto/ }), { target: { value: '80' } });
    expect(screen.getByText('80%')).toBeInTheDocument();
    expect(shellFalso.llamadasDe('ondal_comando')).toHaveLength(0);
    for (const nombre of ['Pausa / continuar', 'Siguiente', 'Aplicar volumen']) {
      fireEvent.click(boton(nombre));
      await waitFor(() => expect(boton(nombre)).not.toHaveAttribute('aria-disabled'));
    }
    expect(shellFalso.llamadasDe('ondal_comando').map((l) => l.args)).toEqual([
      { command: 'play_pause', value: 50, sesion: 'aaaaaaaa-1111' },
      { command: 'next', value: 50, sesion: 'aaaaaaaa-1111' },
      { command: 'volume', value: 80, sesion: 'aaaaaaaa-1111' },
    ]);
    expect(screen.getByRole('status')).toHaveTextContent(
      'Comando enviado al equipo seleccionado. Lo recibirá en su próximo latido.',
    );
  });
});

describe('operaciones', () => {
  it('el folio va recortado, publica el saldo y vacía el campo; uno de espacios no se puede canjear', async () => {
    servidor();
    shellFalso.responder('ondal_folio', { agregado: 10, creditos: 110 });
    await abrir();
    const campo = screen.getByRole('textbox', { name: 'Canjear folio' });
    const canjear = boton('Canjear folio');
    fireEvent.change(campo, { target: { value: '   ' } });
    expect(canjear).toHaveAttribute('aria-disabled', 'true');
    fireEvent.change(campo, { target: { value: '  FOLIO-10 ' } });
    fireEvent.click(canjear);
    expect(await screen.findByRole('status')).toHaveTextContent('Folio canjeado: +10 créditos.');
    expect(shellFalso.llamadasDe('ondal_folio')[0].args).toEqual({ code: 'FOLIO-10' });
    expect(cuentaEstado().creditos).toBe(110);
    expect(campo).toHaveValue('');
    expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent('Saldo disponible110créditos');
  });

  it('la moneda se registra sólo con monedas habilitadas', async () => {
    servidor({ ctl: control({ perfil: perfil({ monedas: false }) }) });
    shellFalso.responder('ondal_monedas', { agregado: 4, creditos: 104 });
    await abrir();
    expect(boton('Registrar moneda')).toBeDisabled();
    shellFalso.responder('ondal_control', control());
    fireEvent.click(boton('Actualizar'));
    await waitFor(() => expect(boton('Registrar moneda')).toBeEnabled());
    fireEvent.click(boton('Registrar moneda'));
    expect(await screen.findByRole('status')).toHaveTextContent('Se agregaron 4 créditos a tu cuenta.');
  });

  // The server added the coin and the connection broke before its reply.
  it.each([
    ['la moneda', () => fireEvent.click(boton('Registrar moneda')), 'ondal_monedas', 'No se sabe si la moneda se registró'],
    ['el folio', () => {
      fireEvent.change(screen.getByRole('textbox', { name: 'Canjear folio' }), { target: { value: 'FOLIO-10' } });
      fireEvent.click(boton('Canjear folio'));
    }, 'ondal_folio', 'No se sabe si el folio se canjeó'],
  ])('%s sin respuesta: lo dice y lee otra vez el saldo hasta tener el del servidor', async (_, operar, comando, dice) => {
    servidor();
    shellFalso.fallar(
      comando,
      new SinVeredicto(
        'No se pudo conectar con el servidor: el servidor cerró la conexión sin responder (127.0.0.1:41234). ' +
        'La petición ya había salido: no se sabe si el servidor la aplicó.',
      ),
    );
    await abrir();
    const cargas = cargasHechas();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
    try {
      // The first read fails; the second answers no balance, which is no reading either; the
      // third has the coin.
      const lecturas = shellFalso.retener('ondal_control');
      act(operar);
      await pasar(0);
      expect(screen.getByRole('alert')).toHaveTextContent(`${dice}: el servidor no respondió. Consultando el saldo en el servidor…`);
      expect(boton('Registrar moneda')).toHaveAttribute('aria-disabled', 'true');
      void lecturas[0].rechazar('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:41234');
      await pasar(1_999);
      expect(lecturas).toHaveLength(1);
      await pasar(1);
      expect(lecturas).toHaveLength(2);
      void lecturas[1].resolver(control({ perfil: perfil({ creditos: undefined }) }));
      await pasar(4_999);
      expect(screen.getByRole('alert')).toHaveTextContent('Consultando el saldo en el servidor…');
      await pasar(1);
      expect(lecturas).toHaveLength(3);
      void lecturas[2].resolver(control({ perfil: perfil({ creditos: 104 }) }));
      await pasar(0);
      expect(screen.getByRole('alert')).toHaveTextContent(
        `${dice}: el servidor no respondió. El saldo en el servidor es de 104 créditos: revísalo antes de intentarlo otra vez.`,
      );
      expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent('Saldo disponible104créditos');
      expect(cuentaEstado().creditos).toBe(104);
      expect(cargasHechas()).toBe(cargas + 3);
      expect(shellFalso.llamadasDe(comando)).toHaveLength(1);
      expect(boton('Registrar moneda')).not.toHaveAttribute('aria-disabled');
    } finally {
      vi.useRealTimers();
    }
  });

  it('cerrado el panel mientras lee el saldo otra vez, deja de leerlo', async () => {
    servidor();
    shellFalso.fallar('ondal_monedas', new SinVeredicto('La petición ya había salido: no se sabe si el servidor la aplicó.'));
    const { unmount } = render(<PanelBar ajustes={ajustes()} onVolver={() => {}} />);
    await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
    try {
      shellFalso.fallar('ondal_control', 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:41234');
      const cargas = cargasHechas();
      fireEvent.click(boton('Registrar moneda'));
      await pasar(0);
      expect(cargasHechas()).toBe(cargas + 1);
      unmount();
      await pasar(60_000);
      expect(cargasHechas()).toBe(cargas + 1);
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['  Tema vetado  ', 'Tema vetado'],
    ['   ', ''],
  ])('el título %j se bloquea como %j y la lista es la que contesta', async (escrito, enviado) => {
    servidor();
    shellFalso.responder('ondal_bloquear', [{ id: 4, title: 'Respuesta' }]);
    shellFalso.responder('ondal_desbloquear', []);
    await abrir();
    seccion('Canciones bloqueadas');
    expect(screen.getByText('0 restricciones')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Título de la canción' }), { target: { value: escrito } });
    fireEvent.click(boton('Bloquear canción'));
    expect(await screen.findByText('Respuesta')).toBeInTheDocument();
    expect(shellFalso.llamadasDe('ondal_bloquear')[0].args).toEqual({ title: enviado });
    expect(screen.getByRole('status')).toHaveTextContent('Canción bloqueada para esta cuenta.');
    expect(screen.getByText('1 restricción')).toBeInTheDocument();
    fireEvent.click(boton('Desbloquear'));
    expect(await screen.findByText('No hay canciones bloqueadas para esta cuenta.')).toBeInTheDocument();
    expect(shellFalso.llamadasDe('ondal_desbloquear')[0].args).toEqual({ id: 4 });
  });

  it('mientras se guarda, un segundo clic no hace nada; el perfil guardado mueve el estado', async () => {
    servidor();
    const guardados = shellFalso.retener('ondal_guardar_control');
    await abrir();
    seccion('Control del bar');
    fireEvent.click(screen.getByRole('switch', { name: /Modo de mantenimiento/ }));
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Umbral de aviso de saldo bajo' }), { target: { value: '' } });
    const guardar = boton('Guardar configuración del bar');
    act(() => {
      guardar.click();
      guardar.click();
    });
    expect(guardar).toHaveTextContent('Guardando…');
    expect(guardar).toHaveAttribute('aria-disabled', 'true');
    expect(boton('Actualizar')).toHaveAttribute('aria-disabled', 'true');
    expect(guardados).toHaveLength(1);
    expect(guardados[0].args).toEqual({ anuncio: '', anuncioActivo: false, mantenimiento: true, umbralBajo: 0 });
    await act(() => guardados[0].resolver(perfil({ mantenimiento: true })));
    expect(screen.getByText('En mantenimiento')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Configuración del bar guardada en Ondal.');
  });

  it('con teclas: Enter y la tecla de aceptar cambian los interruptores; tras guardar el foco sigue en «Guardar»', async () => {
    servidor();
    const guardados = shellFalso.retener('ondal_guardar_control');
    await abrir(ajustes({ teclado: { ...ajustesPredeterminados().teclado, asignaciones: { aceptar: 'Digit5' } } }));
    seccion('Control del bar');
    const mostrar = screen.getByRole('switch', { name: /Mostrar anuncio en la cantarel/ });
    const mantenimiento = screen.getByRole('switch', { name: /Modo de mantenimiento/ });
    mostrar.focus();
    fireEvent.keyDown(mostrar, { key: 'Enter', code: 'Enter' });
    mantenimiento.focus();
    fireEvent.keyDown(mantenimiento, { key: '5', code: 'Digit5' });
    expect([mostrar, mantenimiento].map((s) => (s as HTMLInputElement).checked)).toEqual([true, true]);
    // Enter on a switch does not send the form
    expect(guardados).toHaveLength(0);
    expect(mantenimiento).toHaveFocus();

    const guardar = boton('Guardar configuración del bar');
    guardar.focus();
    act(() => guardar.click());
    expect(guardar).toHaveAttribute('aria-disabled', 'true');
    // meanwhile the button keeps the focus, so the panel keeps the keys
    expect(guardar).toHaveFocus();
    await act(() => guardados[0].resolver(perfil({ mantenimiento: true })));
    expect(guardar).not.toHaveAttribute('aria-disabled');
    expect(guardar).toHaveFocus();
  });

  it.each(['1001', '2.5', '-1'])('un umbral %s no se envía', async (umbral) => {
    servidor();
    shellFalso.responder('ondal_guardar_control', perfil());
    await abrir();
    seccion('Control del bar');
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Umbral de aviso de saldo bajo' }), { target: { value: umbral } });
    fireEvent.click(boton('Guardar configuración del bar'));
    await shellFalso.esperar();
    expect(shellFalso.llamadasDe('ondal_guardar_control')).toHaveLength(0);
  });
});

describe('equipos y sesiones', () => {
  it('cada sesión con su estado; administración sólo para admin, con la dirección sin "/" final', async () => {
    const hace = (s: number) => new Date(Date.now() - s * 1000).toISOString().slice(0, 19).replace('T', ' ');
    const sesiones: SesionEquipo[] = [
      { ...SESIONES[0], ultimo_latido: hace(10) },
      { ...SESIONES[1], ultimo_latido: hace(10), baneado: true },
      { id: 'c', nombre: 'Patio', so: 'android', version_app: '2.0', equipo_id: 'x', ultimo_latido: hace(600) },
    ];
    servidor({ sesiones });
    shellFalso.responder('plugin:opener|open_url', null);
    await abrir(ajustes({ rol: 'admin', servidor: 'http://127.0.0.1:8765//' }));
    expect(screen.getByRole('region', { name: 'Cifras del bar' })).toHaveTextContent('Equipos conectados2de 3 sesiones');
    seccion('Equipos y sesiones');
    const lista = screen.getAllByRole('listitem');
    expect(lista[0]).toHaveTextContent('BarraLINUX · v1.1.0eq-barra-0123456…Último latido: ');
    expect(lista[0]).toHaveTextContent('En línea');
    expect(lista[1]).toHaveTextContent('Bloqueado');
    expect(lista[2]).toHaveTextContent('ANDROID · v2.0');
    expect(lista[2]).toHaveTextContent('Sin latido reciente');
    fireEvent.click(boton('Administrar equipos en Ondal ↗'));
    await waitFor(() => expect(shellFalso.llamadasDe('plugin:opener|open_url')).toHaveLength(1));
    expect(shellFalso.llamadasDe('plugin:opener|open_url')[0].args).toEqual({ url: 'http://127.0.0.1:8765/admin/equipos' });
  });

  it('si el escritorio no abre la dirección, el panel muestra por qué', async () => {
    servidor();
    shellFalso.fallar('plugin:opener|open_url', 'No hay un programa para abrir la dirección');
    await abrir(ajustes({ rol: 'admin' }));
    seccion('Equipos y sesiones');
    fireEvent.click(boton('Administrar equipos en Ondal ↗'));
    expect(await screen.findByRole('alert')).toHaveTextContent('No hay un programa para abrir la dirección');
  });

  it.each(['bar', 'empleado', ''])('rol %j: sin botón de administración', async (rol) => {
    servidor({ sesiones: [{ ...SESIONES[0] }] });
    await abrir(ajustes({ rol }));
    seccion('Equipos y sesiones');
    expect(screen.getByText('Esperando primer latido')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Administrar equipos/ })).toBeNull();
  });
});

describe('teclas', () => {
  // "Ver historial" goes with the summary it opens the history from: its focus fell to the page's
  // body, where the arrows and the accept key reached nothing.
  it('Enter en «Ver historial» abre el historial con el foco en su título', async () => {
    servidor();
    await abrir();
    const ver = boton('Ver historial');
    ver.focus();
    await userEvent.keyboard('{Enter}');
    const titulo = screen.getByRole('heading', { level: 2, name: 'Historial de actividad' });
    expect(titulo).toHaveFocus();
  });
});
