import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso, SIN_GUION } from '../pruebas/shellFalso';
import { dialogoApilar } from '../comun/usarDialogo';
import { pistaDePrueba } from '../pruebas/pistas';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import { olvidarBaseMedios } from '../reproductor/medios';
import { monederoFalso, textoMonedasGuardadas } from '../pruebas/monederoFalso';
import { VistaRaiz } from './VistaRaiz';
import { EVENTO_ATAJO, EVENTO_CONFIG_REMOTA, EVENTO_VIDEOLLAMADA, eventoEmitir, eventoEscuchar } from '../comun/eventos';

const BASE = 'http://127.0.0.1:40000/abcdef0123456789abcdef01';

function ajustes(cambios: Partial<Ajustes> = {}): Ajustes {
  return { ...ajustesPredeterminados(), ...cambios };
}

const pista = (n: number) => pistaDePrueba(n, { titulo: `Canción ${n}`, artista: 'A', duracion: 1, tamano: 1, categoria: 'A' });

function programaLocal(cambios: Partial<Ajustes> = {}) {
  shellFalso.responder('ajustes_leer', ajustes({ fuente: 'local', carpetas: ['/m'], ...cambios }));
  shellFalso.responder('stream_base', BASE);
  shellFalso.responder('catalogo_local', { pistas: [pista(1), pista(2)], categorias: [{ nombre: 'A', portada: null, total: 2 }] });
  shellFalso.responder('ajustes_guardar', ({ ajustes: a }: Record<string, unknown>) => a);
}

function tecla(code: string, extra: KeyboardEventInit = {}, destino: Window | Element = window) {
  const key = code.startsWith('Key') ? code.slice(3).toLowerCase() : code;
  fireEvent.keyDown(destino, { code, key, ...extra });
}

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  document.documentElement.removeAttribute('data-capturando-tecla');
});

describe('inicio', () => {
  it('muestra las fases y, si falla el reproductor, el error; Reintentar vuelve a leer los ajustes', async () => {
    const lecturas = shellFalso.retener('ajustes_leer');
    shellFalso.fallar('stream_base', 'no se pudo abrir el puerto local del reproductor');
    shellFalso.responder('catalogo_local', { pistas: [], categorias: [] });
    render(<VistaRaiz />);
    expect(screen.getByRole('heading', { name: 'Preparando tu cantarel' })).toBeInTheDocument();
    expect(screen.getByText('Leyendo tus ajustes')).toBeInTheDocument();

    await act(() => lecturas[0].resolver(ajustes({ fuente: 'local', carpetas: ['/m'] })));
    expect(await screen.findByRole('heading', { name: 'No se pudo iniciar' })).toBeInTheDocument();
    expect(screen.getByText('no se pudo abrir el puerto local del reproductor')).toBeInTheDocument();

    shellFalso.responder('stream_base', BASE);
    await userEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(screen.getByText('Leyendo tus ajustes')).toBeInTheDocument();
    await act(() => lecturas[1].resolver(ajustes({ fuente: 'local', carpetas: ['/m'] })));
    expect(await screen.findByLabelText('Rockola')).toBeInTheDocument();
    expect(shellFalso.llamadasDe('ajustes_leer')).toHaveLength(2);
  });

  it('si no se pueden leer los ajustes queda en la pantalla de carga con el error', async () => {
    shellFalso.fallar('ajustes_leer', 'Permiso denegado (os error 13)');
    render(<VistaRaiz />);
    expect(await screen.findByText('Permiso denegado (os error 13)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Reintentar' })).toBeInTheDocument();
  });

  // The window takes every coin key unless the page says its keys are text: an operator's field
  // with the focus, or the keys card waiting for a key; a guest's field is no such place.
  it('la página dice a la ventana cuándo sus teclas son texto', async () => {
    programaLocal({ token: 'tok' });
    const monedero = monederoFalso();
    const dicho = () => shellFalso.llamadasDe('teclas_texto').map((l) => l.args.texto);
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    await waitFor(() => expect(dicho()).toEqual([false]));
    tecla('KeyF');
    act(() => screen.getByRole('searchbox').focus());
    await shellFalso.esperar();
    expect(dicho()).toEqual([false]);
    tecla('Escape', { key: 'Escape' });
    tecla('KeyM');
    await screen.findByRole('heading', { name: 'Centro de control' });
    act(() => document.querySelector<HTMLInputElement>('.aj-caja-busqueda input')!.focus());
    await waitFor(() => expect(monedero.texto).toBe(true));
    act(() => document.querySelector<HTMLInputElement>('.aj-caja-busqueda input')!.blur());
    await waitFor(() => expect(monedero.texto).toBe(false));
    act(() => {
      document.documentElement.dataset.capturandoTecla = 'si';
    });
    await waitFor(() => expect(monedero.texto).toBe(true));
    act(() => {
      delete document.documentElement.dataset.capturandoTecla;
    });
    await waitFor(() => expect(dicho()).toEqual([false, true, false, true, false]));
  });

  it('con todo lo demás sin construir, la fuente local llega a la rockola', async () => {
    shellFalso.responder('ajustes_leer', ajustes({ fuente: 'local', carpetas: ['/m'] }));
    shellFalso.responder('stream_base', BASE);
    render(<VistaRaiz />);
    const rockola = await screen.findByLabelText('Rockola');
    expect(rockola).toHaveTextContent(SIN_GUION);
    expect(screen.queryByRole('heading', { name: 'Preparando tu cantarel' })).toBeNull();
  });
});

describe('orden de lo que se muestra', () => {
  it('la carga tapa la rockola hasta que termina el primer catálogo', async () => {
    programaLocal();
    const catalogos = shellFalso.retener('catalogo_local');
    render(<VistaRaiz />);
    await waitFor(() => expect(catalogos).toHaveLength(1));
    // The load's first phase reaches the screen once React has drawn it, not with the call.
    expect(await screen.findByText('Buscando tu música')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Preparando tu cantarel' })).toBeInTheDocument();
    expect(screen.queryByLabelText('Rockola')).toBeNull();
    act(() => shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local'), 0, { fase: 'Leyendo archivos', actual: 12, total: 48, unidad: 'archivos' }));
    expect(screen.getByText('12 de 48 archivos')).toBeInTheDocument();
    expect(screen.getByText('25%')).toBeInTheDocument();

    // the settings screen hides the loading screen; coming back shows it again
    tecla('KeyM');
    expect(screen.queryByRole('heading', { name: 'Preparando tu cantarel' })).toBeNull();
    tecla('KeyM');
    expect(screen.getByRole('heading', { name: 'Preparando tu cantarel' })).toBeInTheDocument();

    await act(() => catalogos[0].resolver({ pistas: [pista(1)], categorias: [] }));
    expect(screen.queryByRole('heading', { name: 'Preparando tu cantarel' })).toBeNull();
    expect(screen.getByRole('listbox', { name: 'Canciones' })).toHaveTextContent('Canción 1');
  });

  it('servidor sin cuenta: pantalla de entrar, y la música local la quita', async () => {
    programaLocal({ fuente: 'servidor', token: '' });
    render(<VistaRaiz />);
    expect(await screen.findByRole('heading', { name: 'Bienvenido' })).toBeInTheDocument();
    expect(screen.queryByLabelText('Rockola')).toBeNull();
    tecla('KeyM');
    expect(screen.getByRole('heading', { name: 'Centro de control' })).toBeInTheDocument();
    tecla('Escape', { key: 'Escape' });
    await userEvent.click(await screen.findByRole('button', { name: 'Usar solo la música de este equipo' }));
    expect(await screen.findByLabelText('Rockola')).toBeInTheDocument();
    expect((shellFalso.llamadasDe('ajustes_guardar')[0].args.ajustes as Ajustes).fuente).toBe('local');
  });

  it('el bloqueo reemplaza todo y al levantarse se vuelve a cargar el catálogo', async () => {
    programaLocal();
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    expect(shellFalso.llamadasDe('catalogo_local')).toHaveLength(1);
    act(() => shellFalso.emitirEvento('equipo:bloqueado', { baneado: true, motivo: 'Adeudo pendiente', nombre: 'Barra 1' }));
    expect(screen.getByRole('heading', { name: 'Este equipo está bloqueado' })).toBeInTheDocument();
    expect(screen.getByText('Adeudo pendiente')).toBeInTheDocument();
    expect(screen.queryByLabelText('Rockola')).toBeNull();
    act(() => shellFalso.emitirEvento('equipo:estado', { baneado: false }));
    expect(await screen.findByLabelText('Rockola')).toBeInTheDocument();
    await waitFor(() => expect(shellFalso.llamadasDe('catalogo_local')).toHaveLength(2));
  });

  it('una tecla en el bloqueo no queda para después: al levantarse vuelve la rockola', async () => {
    programaLocal();
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    act(() => shellFalso.emitirEvento('equipo:bloqueado', { baneado: true, motivo: 'Adeudo pendiente' }));
    tecla('KeyM');
    tecla('Escape', { key: 'Escape' });
    tecla('KeyM');
    expect(screen.getByRole('heading', { name: 'Este equipo está bloqueado' })).toBeInTheDocument();
    act(() => shellFalso.emitirEvento('equipo:estado', { baneado: false }));
    expect(await screen.findByLabelText('Rockola')).toBeVisible();
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
  });

  it('en la pantalla de entrar, Enter y Espacio son de lo que tiene el foco', async () => {
    programaLocal({ fuente: 'servidor', token: '' });
    render(<VistaRaiz />);
    await screen.findByRole('heading', { name: 'Bienvenido' });
    const resumen = screen.getByText('Opciones avanzadas');
    for (const [code, key] of [['Enter', 'Enter'], ['Space', ' ']]) {
      resumen.focus();
      expect(fireEvent.keyDown(resumen, { code, key })).toBe(true);
    }
  });

  it('un equipo que guardó el bloqueo arranca en la pantalla de bloqueo, aun sin servidor', async () => {
    programaLocal({ fuente: 'servidor', token: 'tok' });
    shellFalso.retener('ajustes_leer');
    shellFalso.responder('equipo_estado', { id: 'eq-1', baneado: true, motivo: 'Adeudo pendiente' });
    shellFalso.fallar('equipo_latido', 'No se pudo enviar el latido. Revisa la conexión con Ondal.');
    render(<VistaRaiz />);
    // Before the settings are read, in place of the loading screen.
    expect(await screen.findByRole('heading', { name: 'Este equipo está bloqueado' })).toBeInTheDocument();
    expect(screen.getByText('Adeudo pendiente')).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Preparando tu cantarel' })).toBeNull();
  });

  it('el catálogo del servidor sin conexión muestra el aviso y Reintentar vuelve a cargar', async () => {
    programaLocal({ fuente: 'servidor', token: 'tok' });
    shellFalso.responder('ondal_catalogo', {
      perfil: { creditos: 7, rol: 'bar' },
      media: [{ title: 'Uno', artist: 'Banda', path: '/player/media?id=1' }],
      favoritos: [],
      costoCredito: 2,
      valorMoneda: 10,
      sinConexion: true,
    });
    render(<VistaRaiz />);
    const aviso = await screen.findByText(/Sin internet: usando tu catálogo guardado/);
    expect(aviso).toHaveClass('kv-sin-internet');
    expect(aviso).toHaveAttribute('role', 'status');
    // The catalogue loader's own heartbeat, beside the device hook's.
    expect(shellFalso.llamadasDe('equipo_latido').map((l) => l.json)).toContainEqual({ metricas: {}, ubicacion: null });
    await userEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    await waitFor(() => expect(shellFalso.llamadasDe('ondal_catalogo')).toHaveLength(2));
  });
});

describe('nombre y rol que trae el catálogo del servidor', () => {
  const catalogo = (perfil: Record<string, unknown>) => ({
    perfil: { creditos: 7, ...perfil },
    media: [{ title: 'Uno', artist: 'Banda', path: '/player/media?id=1' }],
    favoritos: [],
    costoCredito: 2,
    valorMoneda: 10,
    sinConexion: false,
  });

  it('los vuelve a leer, y el siguiente guardado ya no escribe los viejos', async () => {
    programaLocal({ fuente: 'servidor', token: 'tok', nombre: 'Bar Viejo', rol: 'empleado' });
    // The back end stored the account's new name and role during the download.
    let lecturas = 0;
    shellFalso.responder('ajustes_leer', () =>
      ajustes({
        fuente: 'servidor', token: 'tok', carpetas: ['/m'],
        ...(lecturas++ === 0
          ? { nombre: 'Bar Viejo', rol: 'empleado', volumen: 0.3 }
          : { nombre: 'Bar Nuevo', rol: 'bar', volumen: 0.7 }),
      }),
    );
    shellFalso.responder('ondal_catalogo', catalogo({ nombre: 'Bar Nuevo', rol: 'bar' }));
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    await waitFor(() => expect(shellFalso.llamadasDe('ajustes_leer')).toHaveLength(2));

    act(() => {
      eventoEmitir(EVENTO_CONFIG_REMOTA, { version: 1, skin: 'brindex' });
    });
    await waitFor(() => expect(shellFalso.llamadasDe('ajustes_guardar')).toHaveLength(1));
    const guardado = shellFalso.llamadasDe('ajustes_guardar')[0].args.ajustes as Ajustes;
    expect(guardado).toMatchObject({ nombre: 'Bar Nuevo', rol: 'bar', skin: 'brindex', configRemotaVersion: 1 });
    // Only name and role come from the back end's record; the page's own values stay.
    expect(guardado.volumen).toBe(0.3);
    expect(shellFalso.llamadasDe('ondal_catalogo')).toHaveLength(1);
  });

  it('sin cambio, o desde la copia sin conexión, no se vuelven a leer', async () => {
    for (const [perfil, sinConexion] of [
      [{ nombre: 'Bar', rol: 'bar' }, false],
      [{ nombre: 'Otro', rol: 'admin' }, true],
    ] as const) {
      shellFalso.reiniciar();
      programaLocal({ fuente: 'servidor', token: 'tok', nombre: 'Bar', rol: 'bar' });
      shellFalso.responder('ondal_catalogo', { ...catalogo(perfil), sinConexion });
      const { unmount } = render(<VistaRaiz />);
      await screen.findByLabelText('Rockola');
      await waitFor(() => expect(shellFalso.llamadasDe('ondal_catalogo')).toHaveLength(1));
      await act(() => shellFalso.esperar());
      expect(shellFalso.llamadasDe('ajustes_leer')).toHaveLength(1);
      unmount();
    }
  });
});

describe('teclas globales', () => {
  it('M abre y cierra el Centro de control; Escape también lo cierra', async () => {
    programaLocal();
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    tecla('KeyM');
    expect(screen.getByRole('heading', { name: 'Centro de control' })).toBeInTheDocument();
    expect(document.querySelector('.cantarel-base')).toHaveAttribute('hidden');
    tecla('KeyM');
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    tecla('KeyM', { repeat: true });
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    tecla('KeyM');
    tecla('Escape', { key: 'Escape' });
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
  });

  it('M no actúa escribiendo en un campo, con un diálogo abierto ni mientras se captura una tecla', async () => {
    programaLocal();
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    const campo = document.createElement('input');
    document.body.appendChild(campo);
    tecla('KeyM', {}, campo);
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    campo.remove();

    document.documentElement.dataset.capturandoTecla = 'si';
    tecla('KeyM');
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    delete document.documentElement.dataset.capturandoTecla;

    act(() => {
      eventoEmitir(EVENTO_VIDEOLLAMADA);
    });
    expect(screen.getByRole('dialog', { name: 'Videollamadas' })).toBeInTheDocument();
    tecla('KeyM');
    expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    tecla('Escape', { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    tecla('KeyM');
    expect(screen.getByRole('heading', { name: 'Centro de control' })).toBeInTheDocument();
  });

  it('las demás acciones se anuncian solo en la rockola y nunca la de configuración', async () => {
    programaLocal({ teclado: { ...ajustesPredeterminados().teclado, asignaciones: { monedero1: 'Digit1' } } });
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    const anunciadas: string[] = [];
    const quitar = eventoEscuchar(EVENTO_ATAJO, (accion) => anunciadas.push(accion));
    try {
      shellFalso.responder('moneda_guardar', null);
      tecla('ArrowDown', { key: 'ArrowDown' });
      // A coin key the window let through: handed back to it, never announced.
      tecla('Digit1', { key: '1' });
      const boton = document.createElement('button');
      document.body.appendChild(boton);
      tecla('Enter', { key: 'Enter' }, boton);
      tecla('Space', { key: ' ' }, boton);
      boton.remove();
      tecla('KeyM');
      tecla('KeyN');
      tecla('KeyM');
      const cancelado = !fireEvent.keyDown(window, { code: 'KeyN', key: 'n' });
      expect(anunciadas).toEqual(['bajar', 'siguiente']);
      expect(shellFalso.llamadasDe('moneda_guardar').map((l) => l.args)).toEqual([{ canal: 1 }]);
      expect(cancelado).toBe(true);
    } finally {
      quitar();
    }
  });
});

// The acceptor wired as C: a coin pulse and a typed c are the same key. The window keeps it as a
// coin wherever the page has not said its keys are text, and the page counts it on every screen
// but the loading and blocked ones; its notice shows on the screen that shows.
const avisoMoneda = (texto = 'Monedero 1') =>
  [...document.querySelectorAll('.kv-aviso, .aviso-moneda-encargado')].find((a) => a.textContent?.includes(texto));
const conMonedero = (token = 'tok') =>
  programaLocal({ token, teclado: { ...ajustesPredeterminados().teclado, asignaciones: { monedero1: 'KeyC' } } });

describe('una moneda en cada pantalla', () => {
  it.each<{ caso: string; preparar: () => Promise<Element | Window>; cuenta: boolean }>([
    {
      caso: 'la búsqueda, con su campo enfocado',
      preparar: async () => {
        tecla('KeyF');
        const campo = await screen.findByRole('searchbox');
        expect(campo).toHaveFocus();
        return campo;
      },
      cuenta: true,
    },
    {
      caso: 'los géneros, con su campo enfocado',
      preparar: async () => {
        tecla('KeyG');
        const campo = (await screen.findByRole('dialog')).querySelector<HTMLElement>('[role=searchbox]')!;
        act(() => campo.focus());
        return campo;
      },
      cuenta: true,
    },
    {
      caso: 'el Centro de control',
      preparar: async () => {
        tecla('KeyM');
        await screen.findByRole('heading', { name: 'Centro de control' });
        return window;
      },
      cuenta: true,
    },
    {
      caso: 'un campo de texto del Centro de control',
      preparar: async () => {
        tecla('KeyM');
        await screen.findByRole('heading', { name: 'Centro de control' });
        const campo = document.querySelector<HTMLInputElement>('.aj-caja-busqueda input')!;
        act(() => campo.focus());
        return campo;
      },
      cuenta: false,
    },
    {
      caso: 'la tarjeta de teclas esperando una tecla',
      preparar: async () => {
        tecla('KeyM');
        await screen.findByRole('heading', { name: 'Centro de control' });
        act(() => {
          document.documentElement.dataset.capturandoTecla = 'si';
        });
        return window;
      },
      cuenta: false,
    },
  ])('$caso', async ({ preparar, cuenta }) => {
    conMonedero();
    const monedero = monederoFalso();
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 9 });
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    const destino = await preparar();
    await waitFor(() => expect(monedero.texto).toBe(!cuenta));
    expect(monedero.pulsar(1, 'KeyC', destino)).toBe(cuenta);
    if (cuenta) {
      await waitFor(() => expect(avisoMoneda()).toHaveTextContent('Monedero 1: +4 créditos · Saldo 9'));
      expect(shellFalso.llamadasDe('ondal_moneda_teclado').map((l) => l.args)).toEqual([{ canal: 1, solicitud: 'guardada-1' }]);
      await waitFor(() => expect(monedero.pendientes).toEqual([]));
      // never typed: the fields still show their hint, with no text
      for (const campo of document.querySelectorAll('[role=searchbox]')) expect(campo.querySelector('.em-campo-valor')).toBeNull();
    } else {
      await shellFalso.esperar();
      expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(0);
    }
  });

  // Over the operator's screens the notice takes no click and no focus.
  it('sobre el Centro de control el aviso de la moneda no toma clics ni el foco', async () => {
    conMonedero();
    const monedero = monederoFalso();
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 9 });
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    tecla('KeyM');
    await screen.findByRole('heading', { name: 'Centro de control' });
    monedero.pulsar(1, 'KeyC');
    const aviso = await waitFor(() => {
      const a = avisoMoneda();
      expect(a).toBeDefined();
      return a as HTMLElement;
    });
    // Its style lets every click through (estilos.css; the window's test clicks through it).
    expect(aviso).toHaveClass('aviso-moneda-encargado');
    expect(aviso.querySelector('button, a, input, [tabindex]')).toBeNull();
    // The jukebox's passing notices stay with the jukebox.
    expect(document.querySelector('.kv-aviso')).toBeNull();
  });

  it('sin cuenta, la pantalla de entrada dice que la moneda no se registra', async () => {
    programaLocal({ fuente: 'servidor', token: '', teclado: { ...ajustesPredeterminados().teclado, asignaciones: { monedero1: 'KeyC' } } });
    const monedero = monederoFalso({ conCuenta: () => false });
    render(<VistaRaiz />);
    await screen.findByRole('heading', { name: 'Bienvenido' });
    // in its fields the operator types
    const usuario = screen.getByPlaceholderText('tu usuario');
    await waitFor(() => expect(usuario).toHaveFocus());
    await waitFor(() => expect(monedero.texto).toBe(true));
    expect(monedero.pulsar(1, 'KeyC', usuario)).toBe(false);
    expect(avisoMoneda('Conecta')).toBeUndefined();
    act(() => usuario.blur());
    await waitFor(() => expect(monedero.texto).toBe(false));
    expect(monedero.pulsar(1, 'KeyC')).toBe(true);
    await waitFor(() => expect(avisoMoneda('Conecta')).toHaveTextContent('Conecta una cuenta Ondal para registrar monedas.'));
    expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(0);
    await waitFor(() => expect(monedero.pendientes).toEqual([]));
  });
});

// Where no screen counts a coin yet (the loading and blocked screens) the window keeps it, the
// screen says so, and the next screen that counts coins counts it with the id it got then.
describe('una moneda donde todavía nada la cuenta', () => {
  const lineaGuardada = () => screen.queryByText(textoMonedasGuardadas(1, 'guardada'), { exact: false });
  const centroAbrir = async () => {
    tecla('KeyM');
    await screen.findByRole('heading', { name: 'Centro de control' });
  };

  it.each<{ caso: string; preparar: (fin: () => Promise<void>) => Promise<{ fin: () => Promise<void> }>; espera: boolean }>([
    {
      caso: 'la pantalla de carga del primer catálogo',
      preparar: async (fin) => {
        await screen.findByText('Buscando tu música');
        return { fin };
      },
      espera: true,
    },
    {
      caso: 'el Centro de control abierto durante la carga',
      preparar: async (fin) => {
        await screen.findByText('Buscando tu música');
        await centroAbrir();
        return { fin };
      },
      // The operator's screen counts it at once, with its notice there.
      espera: false,
    },
    {
      caso: 'la pantalla de bloqueo',
      preparar: async (fin) => {
        await fin();
        await screen.findByLabelText('Rockola');
        act(() => shellFalso.emitirEvento('equipo:bloqueado', { baneado: true, motivo: 'Adeudo pendiente' }));
        await screen.findByText(/Adeudo pendiente/);
        return { fin: async () => act(() => shellFalso.emitirEvento('equipo:estado', { baneado: false })) };
      },
      espera: true,
    },
  ])('$caso', async ({ preparar, espera }) => {
    conMonedero();
    const monedero = monederoFalso();
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 9 });
    const catalogos = shellFalso.retener('catalogo_local');
    render(<VistaRaiz />);
    const catalogo = { pistas: [pista(1)], categorias: [] };
    const { fin } = await preparar(async () => {
      await waitFor(() => expect(catalogos).toHaveLength(1));
      await act(() => catalogos[0].resolver(catalogo));
      shellFalso.responder('catalogo_local', catalogo);
    });
    expect(monedero.pulsar(1, 'KeyC')).toBe(true);
    if (espera) {
      // The screen in front of the guest says the coin is kept, and nothing sends it yet.
      await waitFor(() => expect(lineaGuardada()).toBeInTheDocument(), { timeout: 2500 });
      expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(0);
      await fin();
      await screen.findByLabelText('Rockola');
    }
    await waitFor(() => expect(avisoMoneda()).toHaveTextContent('Monedero 1: +4 créditos · Saldo 9'));
    expect(shellFalso.llamadasDe('ondal_moneda_teclado').map((l) => l.args)).toEqual([{ canal: 1, solicitud: 'guardada-1' }]);
    await waitFor(() => expect(monedero.pendientes).toEqual([]));
    expect(lineaGuardada()).toBeNull();
  });
});

describe('teclas tras un panel de la cabecera', () => {
  it.each(['Redes Wi-Fi del dispositivo', 'Controles rápidos'])(
    'cerrado «%s», Enter pide tocar la canción elegida en vez de abrirlo otra vez',
    async (nombre) => {
      programaLocal();
      shellFalso.fallar('wifi_estado', 'sin nmcli');
      shellFalso.fallar('wifi_listar', 'sin nmcli');
      const u = userEvent.setup();
      render(<VistaRaiz />);
      await screen.findAllByText('Canción 2');
      await u.click(screen.getByRole('button', { name: nombre }));
      expect(screen.getByRole('dialog')).toBeInTheDocument();
      await u.keyboard('{Escape}');
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(screen.getByLabelText('Rockola')).toHaveFocus();
      await u.keyboard('{ArrowDown}{Enter}');
      expect(await screen.findByRole('alertdialog', { name: 'Reproducir canción' })).toHaveTextContent('Canción 2');
      expect(screen.queryByRole('dialog')).toBeNull();
    },
  );
});

describe('teclas con un diálogo abierto en la rockola', () => {
  it.each([
    ['el panel de actualización', '<div class="act-panel" role="dialog"><input></div>'],
    ['una confirmación', '<div role="alertdialog"><input></div>'],
  ])('con %s una moneda que llega a la página va a la ventana, y el diálogo no ve su tecla', async (_, html) => {
    programaLocal({ teclado: { ...ajustesPredeterminados().teclado, asignaciones: { monedero2: 'Digit2' } } });
    shellFalso.responder('moneda_guardar', null);
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    const fondo = document.createElement('div');
    fondo.className = 'kv-modal-fondo';
    fondo.innerHTML = html;
    document.body.appendChild(fondo);
    const cerrarDialogo = dialogoApilar();
    // a dialog listens while capturing, as every dialog of the page does
    const delDialogo: string[] = [];
    const oyente = (e: KeyboardEvent) => delDialogo.push(e.code);
    window.addEventListener('keydown', oyente, true);
    const anunciadas: string[] = [];
    const quitar = eventoEscuchar(EVENTO_ATAJO, (accion) => anunciadas.push(accion));
    try {
      tecla('Digit2', { key: '2' });
      tecla('ArrowDown', { key: 'ArrowDown' });
      tecla('KeyM');
      // typed into a text field it is text
      tecla('Digit2', { key: '2' }, fondo.querySelector('input') as Element);
      expect(anunciadas).toEqual([]);
      expect(shellFalso.llamadasDe('moneda_guardar').map((l) => l.args)).toEqual([{ canal: 2 }]);
      expect(delDialogo).toEqual(['ArrowDown', 'KeyM', 'Digit2']);
      expect(screen.queryByRole('heading', { name: 'Centro de control' })).toBeNull();
    } finally {
      quitar();
      cerrarDialogo();
      window.removeEventListener('keydown', oyente, true);
      fondo.remove();
    }
  });
});

describe('sondeo de tarifas', () => {
  it('lee las tarifas cada minuto con cuenta y fuente del servidor, salvo con la ventana oculta', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    try {
      programaLocal({ fuente: 'servidor', token: 'tok' });
      shellFalso.responder('ondal_catalogo', { perfil: { creditos: 1 }, media: [], favoritos: [], costoCredito: 1, valorMoneda: 1, sinConexion: false });
      shellFalso.fallar('ondal_tarifas', 'sin red');
      render(<VistaRaiz />);
      await screen.findByLabelText('Rockola');
      await waitFor(() => expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(1));
      await act(async () => {
        vi.advanceTimersByTime(60_000);
      });
      expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(2);
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      await act(async () => {
        vi.advanceTimersByTime(60_000);
      });
      expect(shellFalso.llamadasDe('ondal_tarifas')).toHaveLength(2);
    } finally {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      vi.useRealTimers();
    }
  });
});

describe('guardado y configuración remota', () => {
  it('un guardado fallido aparece como aviso sobre la rockola y un clic lo quita', async () => {
    programaLocal();
    shellFalso.fallar('ajustes_guardar', 'Disco lleno (os error 28)');
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    act(() => {
      eventoEmitir(EVENTO_CONFIG_REMOTA, { version: 3, skin: 'brindex' });
    });
    const toast = await screen.findByRole('alert');
    expect(toast).toHaveTextContent('No se pudieron guardar los cambios: Disco lleno (os error 28)');
    expect(toast).toHaveClass('kv-toast');
    await userEvent.click(toast);
    expect(screen.queryByRole('alert')).toBeNull();
    // the version was not stored, so the same configuration is tried again
    act(() => {
      eventoEmitir(EVENTO_CONFIG_REMOTA, { version: 3, skin: 'brindex' });
    });
    await waitFor(() => expect(shellFalso.llamadasDe('ajustes_guardar')).toHaveLength(2));
  });

  it('aplica la configuración remota y su apariencia al documento', async () => {
    programaLocal();
    render(<VistaRaiz />);
    await screen.findByLabelText('Rockola');
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--kv-fondo')).toBe('url("/fondo-original.png")'));
    expect(document.documentElement.dataset.tema).toBe('clasico');
    act(() => {
      eventoEmitir(EVENTO_CONFIG_REMOTA, { version: 4, acento: '#3366CC', fondo: 'verde', skin: 'quelmar' });
    });
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--oro-2')).toBe('hsl(220 60% 50%)'));
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--kv-fondo')).toBe('url("/fondo-verde.png")'));
    expect(screen.getByLabelText('Rockola')).toHaveAttribute('data-skin', 'quelmar');
    const guardado = shellFalso.llamadasDe('ajustes_guardar')[0].args.ajustes as Ajustes;
    expect(guardado).toMatchObject({ configRemotaVersion: 4, acento: '#3366cc', fondo: 'verde', carpetas: ['/m'] });
    // the same configuration again changes nothing
    act(() => {
      eventoEmitir(EVENTO_CONFIG_REMOTA, { version: 4, skin: 'brindex' });
    });
    await shellFalso.esperar();
    expect(shellFalso.llamadasDe('ajustes_guardar')).toHaveLength(1);
  });
});
