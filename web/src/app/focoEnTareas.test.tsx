import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { focoComoNavegador } from '../pruebas/focoComoNavegador';
import { ajustesDe, guardarDevuelve, montarCentro } from '../pruebas/arnesAjustes';
import { pistaDelServidor } from '../pruebas/pistas';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { descargasReiniciar } from '../descargas/almacenDescargas';
import { EVENTO_ABRIR_PERMISOS, eventoEmitir } from '../comun/eventos';
import { PanelBar } from '../bar/PanelBar';
import { DialogoWifi } from '../sistema/DialogoWifi';
import { DialogoPermisos, permisosEquipo } from '../sistema/DialogoPermisos';
import { ControlesRapidos } from '../sistema/ControlesRapidos';
import { PantallaBloqueo } from '../equipo/PantallaBloqueo';
import { PantallaEntrar } from '../sesion/PantallaEntrar';
import { tecladoPredeterminado } from '../teclado/teclas';
import type { Monitor } from '../shell';
import type { Ajustes } from '../tipos/ajustes';
import type { EstadoWifi, Red } from '../tipos/sistema';

// Every operator control that starts a save or an action keeps the focus while it runs, says it
// is busy and takes no second press; when the task ends the focus is still on it, so the arrows
// and the accept key go on from there. A control disabled meanwhile dropped the focus to the
// page's body, where the keys reached nothing.

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 30_000 });

// A control disabled with the focus on it drops the focus, as in a browser.
focoComoNavegador();

beforeEach(() => {
  shellFalso.reiniciar();
  guardarDevuelve();
  descargasReiniciar();
});

// What the control's task waits on, let go by the test.
interface Espera {
  hechas: () => number;
  soltar: () => Promise<void>;
}

// Calls of a command held by the fake program; the first is answered, or refused with `fallo`.
function retenido(cmd: string, respuesta: (args: Record<string, unknown>) => unknown = () => null, fallo?: string): Espera {
  const lista = shellFalso.retener(cmd);
  return {
    hechas: () => lista.length,
    soltar: () => act(() => (fallo === undefined ? lista[0].resolver(respuesta(lista[0].args)) : lista[0].rechazar(fallo))),
  };
}

// A promise the screen gets from the test, one per call.
function prometida(fallo?: string): Espera & { fn: () => Promise<void> } {
  const pendientes: { resolver: () => void; rechazar: (e: Error) => void }[] = [];
  return {
    fn: () => new Promise<void>((resolver, rechazar) => pendientes.push({ resolver, rechazar })),
    hechas: () => pendientes.length,
    soltar: () =>
      act(async () => {
        if (fallo === undefined) pendientes[0].resolver();
        else pendientes[0].rechazar(new Error(fallo));
      }),
  };
}

const esperar = () => act(shellFalso.esperar);
const boton = (nombre: string | RegExp, dentro: HTMLElement = document.body) => within(dentro).getByRole('button', { name: nombre });

// The settings screen, in one of its sections.
async function centro(seccion: string, inicial: Ajustes = ajustesDe(), extra: Parameters<typeof montarCentro>[1] = {}) {
  montarCentro(inicial, extra);
  const nav = screen.getByRole('navigation', { name: 'Secciones de ajustes' });
  await userEvent.click(within(nav).getByRole('button', { name: seccion }));
  await esperar();
}

const CUENTA = { servidor: 'https://ondal.example', token: 't', usuario: 'bar', nombre: 'Bar La Esquina', rol: 'bar' };
const TARIFAS = { costoCredito: 2, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: true };

// Two monitors; the window "pantalla" open or not.
function monitores(abierta: boolean) {
  const monitor = (name: string, x: number): Monitor => ({ name, position: { x, y: 0 }, size: { width: 1280, height: 800 }, scaleFactor: 1 });
  shellFalso.responder('plugin:window|available_monitors', [monitor('DUMMY0', 0), monitor('DUMMY1', 1280)]);
  shellFalso.responder('plugin:window|current_monitor', monitor('DUMMY0', 0));
  shellFalso.responder('plugin:window|get_all_windows', abierta ? ['main', 'pantalla'] : ['main']);
  for (const op of ['set_fullscreen', 'set_position', 'set_size', 'show', 'set_focus', 'close']) shellFalso.responder(`plugin:window|${op}`, null);
  shellFalso.responder('plugin:webview|create_webview_window', null);
}

const perfil = { usuario: 'bar', nombre: 'Bar La Esquina', rol: 'bar', creditos: 100, monedas: true, mensaje: null, mantenimiento: false, umbralBajo: 5 };
const controlBar = { perfil, bloqueadas: [], recientes: [], ahora: null };

// The operator panel, loaded, in one of its sections.
async function panel(seccion?: string) {
  shellFalso.responder('ondal_control', controlBar);
  shellFalso.responder('ondal_historial', { reproducciones: [], creditos: [], populares: [], resumen: { hoy: 0, total: 0, cargadoMes: 0, saldo: 100 } });
  shellFalso.responder('ondal_equipos', { sesiones: [{ id: 'aaaaaaaa-1111', nombre: 'Barra', so: 'linux', version_app: '1.2.1', equipo_id: 'eq', ultimo_latido: null, baneado: false }] });
  shellFalso.responder('equipo_estado', {});
  render(<PanelBar ajustes={{ ...ajustesPredeterminados(), ...CUENTA }} onVolver={() => {}} />);
  await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
  if (seccion) {
    await userEvent.click(within(screen.getByRole('navigation', { name: 'Secciones del panel del bar' })).getByRole('button', { name: seccion }));
  }
}

const red = (ssid: string, extra: Partial<Red> = {}): Red => ({
  ssid, bssid: `${ssid}-AP`, senal: 70, seguridad: 'WPA2', protegida: true, empresarial: false, actual: false, interfaz: 'wlan0', ...extra,
});
const redes: EstadoWifi = { ok: true, activo: true, permiso: true, sistema: 'linux', ssid: '', interfaz: 'wlan0', redes: [red('Casa'), red('Bar')] };

// The Wi-Fi dialog, open with its networks listed.
async function wifi() {
  shellFalso.responder('wifi_operacion', redes);
  render(<DialogoWifi teclado={tecladoPredeterminado()} />);
  await userEvent.click(boton('Redes Wi-Fi del dispositivo'));
  await esperar();
  return screen.getByRole('dialog', { name: /Wi-Fi/ });
}

interface Caso {
  control: string;
  // Mounts the screen and holds what the control's task waits on.
  preparar: () => Promise<Espera>;
  buscar: () => HTMLElement;
  // The key that presses it: Enter, or Space on a switch.
  tecla?: string;
  // The control that says it is busy, when it is not the focused one (a form sent from a field).
  ocupado?: () => HTMLElement;
}

const ENTER = '{Enter}';
const ESPACIO = ' ';

const casos: Caso[] = [
  {
    control: 'Cuenta Ondal · Aplicar servidor (aplicada, ya no tiene nada que hacer)',
    preparar: async () => {
      const e = retenido('ajustes_guardar', (a) => a.ajustes);
      await centro('Cuenta Ondal');
      const campo = screen.getByLabelText('Dirección del servidor');
      await userEvent.clear(campo);
      await userEvent.type(campo, 'https://otro.example');
      return e;
    },
    buscar: () => boton('Aplicar servidor'),
  },
  {
    control: 'Cuenta Ondal · Comprobar conexión',
    preparar: async () => {
      const e = retenido('ondal_probar', () => ({ ...CUENTA, creditos: 5 }));
      await centro('Cuenta Ondal', ajustesDe(CUENTA));
      return e;
    },
    buscar: () => boton('Comprobar conexión'),
  },
  {
    control: 'Cuenta Ondal · la contraseña envía el formulario y el acceso falla',
    preparar: async () => {
      const e = retenido('ondal_entrar', undefined, 'Usuario o contraseña incorrectos.');
      await centro('Cuenta Ondal');
      await userEvent.type(screen.getByLabelText('Usuario'), 'ana');
      await userEvent.type(screen.getByLabelText('Contraseña'), 'secreta');
      return e;
    },
    buscar: () => screen.getByLabelText('Contraseña'),
    ocupado: () => boton('Vinculando…'),
  },
  {
    control: 'Biblioteca · Explorar biblioteca',
    preparar: async () => {
      const e = retenido('catalogo_local', () => ({ pistas: [], categorias: [] }));
      await centro('Biblioteca', ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }));
      return e;
    },
    buscar: () => boton('Explorar biblioteca'),
  },
  {
    control: 'Biblioteca · Agregar carpetas',
    preparar: async () => {
      const e = retenido('plugin:dialog|open', () => ['/musica/pop']);
      await centro('Biblioteca', ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }));
      return e;
    },
    buscar: () => boton('Agregar carpetas'),
  },
  {
    control: 'Biblioteca · Actualizar catálogo',
    preparar: async () => {
      const e = prometida();
      await centro('Biblioteca', ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }), { onRecargar: e.fn });
      return e;
    },
    buscar: () => boton('Actualizar catálogo'),
  },
  {
    control: 'Operación · Restablecer preferencias',
    preparar: async () => {
      const e = retenido('ajustes_guardar', (a) => a.ajustes);
      await centro('Operación');
      return e;
    },
    buscar: () => boton('Restablecer preferencias'),
  },
  {
    control: 'Publicidad · Mostrar publicidad',
    preparar: async () => {
      const e = retenido('ajustes_guardar', (a) => a.ajustes);
      await centro('Publicidad');
      return e;
    },
    buscar: () => screen.getByRole('switch', { name: 'Mostrar publicidad' }),
    tecla: ESPACIO,
  },
  {
    control: 'Publicidad · Guardar anuncios (guardados, ya no tiene nada que hacer)',
    preparar: async () => {
      await centro('Publicidad');
      await userEvent.type(screen.getAllByLabelText('Título')[0], ' hoy');
      return retenido('ajustes_guardar', (a) => a.ajustes);
    },
    buscar: () => boton(/Guardar anuncios/),
  },
  {
    control: 'Publicidad · Cargar imágenes',
    preparar: async () => {
      const e = retenido('plugin:dialog|open');
      await centro('Publicidad');
      return e;
    },
    buscar: () => boton('Cargar imágenes'),
  },
  {
    control: 'Monedas y tarifas · Guardar tarifas en Ondal',
    preparar: async () => {
      shellFalso.responder('ondal_tarifas', TARIFAS);
      await centro('Monedas y tarifas', ajustesDe(CUENTA));
      await screen.findByRole('button', { name: 'Guardar tarifas en Ondal' });
      return retenido('ondal_guardar_tarifas', () => TARIFAS);
    },
    buscar: () => boton('Guardar tarifas en Ondal'),
  },
  {
    control: 'Monedas y tarifas · Consultar de nuevo',
    preparar: async () => {
      shellFalso.responder('ondal_tarifas', TARIFAS);
      await centro('Monedas y tarifas', ajustesDe(CUENTA));
      await screen.findByRole('button', { name: 'Consultar de nuevo' });
      return retenido('ondal_tarifas', () => TARIFAS);
    },
    buscar: () => boton('Consultar de nuevo'),
  },
  {
    control: 'Pantallas · Abrir video',
    preparar: async () => {
      monitores(false);
      const e = retenido('plugin:webview|create_webview_window');
      await centro('Pantallas');
      await waitFor(() => expect(boton(/Abrir video/)).toBeEnabled());
      return e;
    },
    buscar: () => boton(/Abrir video/),
  },
  {
    control: 'Pantallas · Cerrar video (cerrada, ya no tiene nada que hacer)',
    preparar: async () => {
      monitores(true);
      await centro('Pantallas');
      await waitFor(() => expect(boton(/Cerrar video/)).not.toHaveAttribute('aria-disabled'));
      return retenido('plugin:window|close');
    },
    buscar: () => boton(/Cerrar video/),
  },
  {
    control: 'Pantallas · Actualizar pantallas',
    preparar: async () => {
      monitores(false);
      await centro('Pantallas');
      await waitFor(() => expect(boton(/Actualizar pantallas/)).not.toHaveAttribute('aria-disabled'));
      return retenido('plugin:window|get_all_windows', () => ['main']);
    },
    buscar: () => boton(/Actualizar pantallas/),
  },
  {
    control: 'Apariencia · Buscar imágenes en Internet',
    preparar: async () => {
      const e = retenido('ajustes_guardar', (a) => a.ajustes);
      await centro('Apariencia');
      return e;
    },
    buscar: () => screen.getByRole('switch', { name: 'Buscar imágenes en Internet' }),
    tecla: ESPACIO,
  },
  {
    control: 'Apariencia · Limpiar caché de portadas (vacía, ya no tiene nada que hacer)',
    preparar: async () => {
      let estado = { imagenes: 3, bytes: 3_000_000, esperaSegundos: 0 };
      shellFalso.responder('portadas_estado', () => estado);
      await centro('Apariencia');
      await waitFor(() => expect(boton('Limpiar caché de portadas')).not.toHaveAttribute('aria-disabled'));
      return retenido('portadas_limpiar', () => {
        estado = { imagenes: 0, bytes: 0, esperaSegundos: 0 };
        return null;
      });
    },
    buscar: () => boton('Limpiar caché de portadas'),
  },
  {
    control: 'Apariencia · Buscar portada o foto',
    preparar: async () => {
      const e = retenido('portada_buscar');
      await centro('Apariencia');
      return e;
    },
    buscar: () => boton('Buscar portada o foto'),
  },
  {
    control: 'Equipo y telemetría · Compartir ubicación del dispositivo',
    preparar: async () => {
      const e = retenido('equipo_ubicacion', () => ({ latitud: 19.43, longitud: -99.13, precision: 30, fuente: 'red' }));
      await centro('Equipo y telemetría');
      return e;
    },
    buscar: () => screen.getByRole('switch', { name: 'Compartir ubicación del dispositivo' }),
    tecla: ESPACIO,
  },
  {
    control: 'Sonido y sin internet · Borrar canciones guardadas (vacías, ya no tiene nada que hacer)',
    preparar: async () => {
      let estado = { bytes: 9_000_000, canciones: 2 };
      shellFalso.responder('audio_cache_estado', () => estado);
      await centro('Sonido y sin internet');
      await waitFor(() => expect(boton('Borrar canciones guardadas')).not.toHaveAttribute('aria-disabled'));
      return retenido('audio_cache_vaciar', () => {
        estado = { bytes: 0, canciones: 0 };
        return null;
      });
    },
    buscar: () => boton('Borrar canciones guardadas'),
  },
  {
    control: 'Descargas sin internet · Descargar (descargadas, ya no tiene nada que hacer)',
    preparar: async () => {
      let guardadas: unknown[] = [];
      shellFalso.responder('descargas_lista', () => guardadas);
      const pista = pistaDelServidor(1);
      await centro('Descargas sin internet', ajustesDe(CUENTA), { pistas: [pista] });
      await userEvent.selectOptions(screen.getByLabelText('Género'), 'Cumbia');
      return retenido('descargar_pista', () => {
        guardadas = [{ ruta: pista.ruta, titulo: pista.titulo, artista: pista.artista, genero: 'Cumbia', bytes: 1, fecha: 1 }];
        return 1;
      });
    },
    buscar: () => boton('Descargar 1'),
  },
  {
    control: 'Panel del bar · Actualizar',
    preparar: async () => {
      await panel();
      return retenido('ondal_control', () => controlBar);
    },
    buscar: () => boton('Actualizar'),
  },
  ...['Pausa / continuar', 'Siguiente', 'Aplicar volumen'].map(
    (nombre): Caso => ({
      control: `Panel del bar · ${nombre}`,
      preparar: async () => {
        await panel();
        return retenido('ondal_comando');
      },
      buscar: () => boton(nombre),
    }),
  ),
  {
    control: 'Panel del bar · Registrar moneda',
    preparar: async () => {
      await panel();
      return retenido('ondal_monedas', () => ({ agregado: 1, creditos: 101 }));
    },
    buscar: () => boton('Registrar moneda'),
  },
  {
    control: 'Panel del bar · Canjear folio (canjeado, el campo queda vacío)',
    preparar: async () => {
      await panel();
      await userEvent.type(screen.getByRole('textbox', { name: 'Canjear folio' }), 'FOLIO-10');
      return retenido('ondal_folio', () => ({ agregado: 10, creditos: 110 }));
    },
    buscar: () => boton('Canjear folio'),
  },
  {
    control: 'Panel del bar · Guardar configuración del bar',
    preparar: async () => {
      await panel('Control del bar');
      return retenido('ondal_guardar_control', () => perfil);
    },
    buscar: () => boton('Guardar configuración del bar'),
  },
  {
    control: 'Panel del bar · Bloquear canción',
    preparar: async () => {
      await panel('Canciones bloqueadas');
      await userEvent.type(screen.getByRole('textbox', { name: 'Título de la canción' }), 'Tema vetado');
      return retenido('ondal_bloquear', () => [{ id: 4, title: 'Tema vetado' }]);
    },
    buscar: () => boton('Bloquear canción'),
  },
  {
    control: 'Wi-Fi · Actualizar redes',
    preparar: async () => {
      await wifi();
      return retenido('wifi_operacion', () => redes);
    },
    buscar: () => boton('Actualizar redes'),
  },
  {
    control: 'Wi-Fi · Conectar a la red que falla',
    preparar: async () => {
      const d = await wifi();
      await userEvent.click(within(within(d).getByRole('list', { name: 'Redes disponibles' })).getAllByRole('button')[1]);
      await userEvent.type(within(d).getByLabelText('Contraseña de la red Wi-Fi'), 'clave');
      return retenido('wifi_operacion', undefined, 'No se pudo conectar a la red.');
    },
    buscar: () => boton('Conectar a la red'),
  },
  {
    control: 'Permisos del equipo · Permitir',
    preparar: async () => {
      const estados = { ...Object.fromEntries(permisosEquipo.map((p) => [p.clave, 'concedido'])), ubicacion: 'denegado' };
      shellFalso.responder('permisos_operacion', estados);
      render(<DialogoPermisos ajustes={{ ...ajustesPredeterminados(), permisosPreguntados: true }} onGuardar={async () => {}} />);
      act(() => eventoEmitir(EVENTO_ABRIR_PERMISOS));
      await esperar();
      return retenido('permisos_operacion', () => estados);
    },
    buscar: () => boton('Permitir'),
  },
  {
    control: 'Controles rápidos · Pantalla completa',
    preparar: async () => {
      const e = retenido('ventana_pantalla_completa', () => true);
      render(
        <ControlesRapidos
          volumen={0.6}
          silenciado={false}
          brillo={80}
          titulo="Luna de papel"
          sonando
          preparando={false}
          onVolumen={() => {}}
          onSilenciado={() => {}}
          onBrillo={() => {}}
          onPausa={() => {}}
        />,
      );
      await userEvent.click(boton('Controles rápidos'));
      return e;
    },
    buscar: () => boton(/Pantalla completa/),
  },
  {
    control: 'Equipo bloqueado · Volver a comprobar acceso',
    preparar: async () => {
      const e = prometida('Sigue bloqueado.');
      render(<PantallaBloqueo equipo={{ id: 'a1b2c3', nombre: '', baneado: true, motivo: '' }} onRevisar={e.fn} error="" />);
      return e;
    },
    buscar: () => boton('Volver a comprobar acceso'),
  },
  {
    control: 'Entrar · Entrar con un acceso que falla',
    preparar: async () => {
      const e = prometida('Usuario o contraseña incorrectos.');
      shellFalso.responder('plugin:app|version', '1.2.1');
      render(<PantallaEntrar servidor="https://ondal.example" onEntrar={e.fn} onLocal={() => {}} />);
      await userEvent.type(screen.getByLabelText('Usuario'), 'ana');
      await userEvent.type(screen.getByLabelText('Contraseña'), 'secreta');
      return e;
    },
    buscar: () => boton('Entrar'),
  },
];

describe('el control que empieza una tarea conserva el foco', () => {
  it.each(casos)('$control', async ({ preparar, buscar, tecla = ENTER, ocupado }) => {
    const espera = await preparar();
    const control = buscar();
    control.focus();
    expect(control).toHaveFocus();

    await userEvent.keyboard(tecla);
    await esperar();
    expect(espera.hechas()).toBe(1);
    expect(control).toHaveFocus();
    expect(control).toHaveAttribute('aria-disabled', 'true');
    const marcado = ocupado?.() ?? control;
    expect(marcado).toHaveAttribute('aria-busy', 'true');

    // A second press while it runs does nothing.
    await userEvent.keyboard(tecla);
    await esperar();
    expect(espera.hechas()).toBe(1);

    await espera.soltar();
    await esperar();
    expect(control).toBeInTheDocument();
    expect(control).toHaveFocus();
    expect(marcado).not.toHaveAttribute('aria-busy');
  });
});

// A row that its own button removes takes that button away: the focus goes to the same button of
// the row now in its place, or to the list's add control when none is left. It fell to the page's
// body, where the keys reached nothing.
describe('al quitar una fila con su botón el foco pasa a la que queda', () => {
  const carpetas = async (rutas: string[]) => {
    const e = retenido('ajustes_guardar', (a) => a.ajustes);
    await centro('Biblioteca', ajustesDe({ fuente: 'local', carpetas: rutas }));
    return e;
  };
  const bloqueadas = async (titulos: string[]) => {
    await panel();
    shellFalso.responder('ondal_control', { ...controlBar, bloqueadas: titulos.map((title, id) => ({ id, title })) });
    await userEvent.click(boton('Actualizar'));
    await waitFor(() => expect(boton('Actualizar')).not.toHaveAttribute('aria-disabled'));
    await userEvent.click(within(screen.getByRole('navigation', { name: 'Secciones del panel del bar' })).getByRole('button', { name: 'Canciones bloqueadas' }));
    return retenido('ondal_desbloquear', (a) => titulos.map((title, id) => ({ id, title })).filter((b) => b.id !== a.id));
  };

  it.each([
    {
      lista: 'carpetas, quedan otras',
      preparar: () => carpetas(['/musica/rock', '/musica/pop']),
      quitar: () => boton('Quitar carpeta /musica/rock'),
      despues: () => boton('Quitar carpeta /musica/pop'),
    },
    {
      lista: 'carpetas, era la última',
      preparar: () => carpetas(['/musica/rock']),
      quitar: () => boton('Quitar carpeta /musica/rock'),
      despues: () => boton('Agregar carpetas'),
    },
    {
      lista: 'canciones bloqueadas, quedan otras',
      preparar: () => bloqueadas(['Tema vetado', 'Otro tema']),
      quitar: () => within(screen.getByText('Tema vetado').closest('li')!).getByRole('button'),
      despues: () => within(screen.getByText('Otro tema').closest('li')!).getByRole('button'),
    },
    {
      lista: 'canciones bloqueadas, era la última',
      preparar: () => bloqueadas(['Tema vetado']),
      quitar: () => within(screen.getByText('Tema vetado').closest('li')!).getByRole('button'),
      despues: () => boton('Bloquear canción'),
    },
  ])('$lista', async ({ preparar, quitar, despues }) => {
    const espera = await preparar();
    const control = quitar();
    control.focus();
    await userEvent.keyboard(ENTER);
    await esperar();
    expect(espera.hechas()).toBe(1);
    expect(control).toHaveFocus();
    await espera.soltar();
    await esperar();
    expect(control).not.toBeInTheDocument();
    expect(despues()).toHaveFocus();
  });
});

// "Cancelar" goes with the run it stopped: its focus goes to "Descargar", not to the page's body.
it('la descarga cancelada deja el foco en «Descargar»', async () => {
  shellFalso.responder('descargas_lista', []);
  const pistas = [1, 2, 3].map((i) => pistaDelServidor(i));
  await centro('Descargas sin internet', ajustesDe(CUENTA), { pistas });
  await userEvent.selectOptions(screen.getByLabelText('Género'), 'Cumbia');
  const descargas = shellFalso.retener('descargar_pista');
  await userEvent.click(boton('Descargar 3'));
  await esperar();
  const cancelar = boton('Cancelar');
  cancelar.focus();
  await userEvent.keyboard(ENTER);
  await act(() => descargas[0].resolver(1));
  await act(() => descargas[1].resolver(1));
  await esperar();
  expect(descargas).toHaveLength(2);
  expect(cancelar).not.toBeInTheDocument();
  expect(boton(/^Descargar/)).toHaveFocus();
});
