import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConCodigo, shellFalso } from '../pruebas/shellFalso';
import { CODIGO_APAGADO_NO_SOLICITADO, CODIGOS_COMUNES } from '../comun/codigos';
import { pistaDePrueba, pistaDelServidor } from '../pruebas/pistas';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { anunciarAtajo } from '../teclado/atajo';
import { creditosFijar, cuentaEstado, tarifasFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Historial } from '../tipos/panel';
import type { IdAccion } from '../teclado/acciones';
import type { Reproductor } from '../reproductor/usarReproductor';
import { crearSenalMonedero } from '../cobro/senalMonedero';
import { OperacionesCantarel, type PropsOperacionesCantarel } from './OperacionesCantarel';

interface RepFalso {
  volumen: number;
  silenciado: boolean;
  preparando: boolean;
  cola: string[];
  llamadas: string[];
}

function reproductorFalso(r: RepFalso): Reproductor {
  return {
    get estado() {
      return { preparando: r.preparando, volumen: r.volumen, silenciado: r.silenciado };
    },
    setVolumen: (f: number | ((v: number) => number)) => {
      r.volumen = typeof f === 'function' ? f(r.volumen) : f;
    },
    setSilenciado: (f: (s: boolean) => boolean) => {
      r.silenciado = f(r.silenciado);
    },
    alternar: () => r.llamadas.push('alternar'),
    siguiente: () => r.llamadas.push('siguiente'),
    // like the player, the guest's clearing waits for a start under way; the reset does not
    limpiarCola: () => {
      if (r.preparando) return;
      r.cola = [];
      r.llamadas.push('limpiarCola');
    },
    detenerYVaciar: () => {
      r.preparando = false;
      r.cola = [];
      r.llamadas.push('detenerYVaciar');
    },
  } as unknown as Reproductor;
}

const historial = (extra: Partial<Historial> = {}): Historial => ({
  reproducciones: [],
  creditos: [{ cantidad: 20, fecha: '2026-12-01 20:15' }],
  populares: [{ pista: 'Del servidor', veces: 9 }],
  resumen: { hoy: 1, total: 2, cargadoMes: 1234, saldo: 56 },
  ...extra,
});

let rep: RepFalso;
let avisos: string[];
let navegadas: string[];
let restablecidas: number;

function props(cambios: Partial<PropsOperacionesCantarel> = {}, ajustes: Partial<Ajustes> = {}): PropsOperacionesCantarel {
  return {
    ajustes: { ...ajustesPredeterminados(), token: 'tok', rol: 'bar', ...ajustes },
    activa: true,
    pista: pistaDelServidor(1),
    rep: reproductorFalso(rep),
    sesion: [],
    onNavegar: (a) => navegadas.push(a),
    onAviso: (t) => avisos.push(t),
    onRestablecer: () => (restablecidas += 1),
    ...cambios,
  };
}

const accion = (a: IdAccion) => act(async () => anunciarAtajo(a));
const tecla = (key: string, code = key) =>
  act(async () => {
    fireEvent.keyDown(document.activeElement ?? document.body, { key, code });
  });
const dialogo = () => document.querySelector('.op-modal');
const titulo = () => dialogo()?.querySelector('h2')?.textContent ?? null;
const boton = (nombre: string) => screen.getByRole('button', { name: nombre });

beforeEach(() => {
  shellFalso.reiniciar();
  rep = { volumen: 0.5, silenciado: false, preparando: false, cola: ['a', 'b'], llamadas: [] };
  avisos = [];
  navegadas = [];
  restablecidas = 0;
  shellFalso.responder('ondal_historial', historial());
});

describe('acciones del operador', () => {
  it.each<[string, number, IdAccion, number]>([
    ['0.98 sube a 1', 0.98, 'volumenSubir', 1],
    ['0.02 baja a 0', 0.02, 'volumenBajar', 0],
    ['0.5 sube un paso', 0.5, 'volumenSubir', 0.55],
  ])('volumen: %s', async (_, antes, a, despues) => {
    rep.volumen = antes;
    render(<OperacionesCantarel {...props()} />);
    await accion(a);
    expect(rep.volumen).toBe(despues);
  });

  it.each<[string, (p: PropsOperacionesCantarel) => PropsOperacionesCantarel, IdAccion | null]>([
    ['con la vista tapada (el Centro de control, el panel) nada actúa', (p) => ({ ...p, activa: false }), null],
    ['con la confirmación de cerrar abierta nada actúa', (p) => p, 'cerrar'],
    ['con el ranking abierto nada actúa', (p) => p, 'ranking'],
  ])('%s', async (_, cambiar, abrirAntes) => {
    render(<OperacionesCantarel {...cambiar(props())} />);
    if (abrirAntes) await accion(abrirAntes);
    const abierto = titulo();
    for (const a of ['volumenSubir', 'silencio', 'pausa', 'siguiente', 'bajar', 'apagar', 'ranking'] as IdAccion[])
      await accion(a);
    await shellFalso.esperar();
    expect(rep).toMatchObject({ volumen: 0.5, silenciado: false, llamadas: [] });
    expect(navegadas).toEqual([]);
    expect(avisos).toEqual([]);
    // the dialog is as it was
    expect(titulo()).toBe(abierto);
  });

  it('las teclas directas y la navegación, sin diálogo', async () => {
    render(<OperacionesCantarel {...props()} />);
    for (const a of ['silencio', 'pausa', 'siguiente', 'bajar', 'aceptar'] as IdAccion[]) await accion(a);
    expect(rep.silenciado).toBe(true);
    expect(rep.llamadas).toEqual(['alternar', 'siguiente']);
    expect(navegadas).toEqual(['bajar', 'aceptar']);
    expect(dialogo()).toBeNull();
  });

  it('la tecla del ranking lo abre y lo cierra; Escape cierra cualquiera; el foco vuelve', async () => {
    render(
      <>
        <button type="button">fuera</button>
        <OperacionesCantarel {...props()} />
      </>,
    );
    boton('fuera').focus();
    await accion('ranking');
    await waitFor(() => expect(screen.getByText('Del servidor')).toBeInTheDocument());
    expect(screen.getByRole('dialog', { name: 'Ranking de canciones' })).toHaveClass('op-modal', 'ancho');
    expect(dialogo()).toHaveTextContent('RUKCANTAREL · TU MÚSICA');
    await tecla('r', 'KeyR');
    expect(dialogo()).toBeNull();
    expect(document.activeElement).toBe(boton('fuera'));

    await accion('apagar');
    expect(screen.getByRole('alertdialog', { name: '¿Apagar la computadora?' })).toBeInTheDocument();
    // Another action's key does not close it, and reaches nothing.
    await tecla('r', 'KeyR');
    expect(titulo()).toBe('¿Apagar la computadora?');
    await tecla('Escape');
    expect(dialogo()).toBeNull();
  });
});

describe('historial y ranking', () => {
  it('con cuenta: cifras del servidor y sus entradas; sin entradas lo dice', async () => {
    const { unmount } = render(<OperacionesCantarel {...props()} />);
    await accion('historial');
    expect(dialogo()).toHaveTextContent('RUKCANTAREL · CRÉDITOS');
    await waitFor(() => expect(dialogo()).toHaveTextContent('Saldo actual56'));
    expect(dialogo()).toHaveTextContent('Créditos cargados este mes1,234');
    expect(dialogo()).toHaveTextContent('Entrada de créditos2026-12-01 20:15+20');
    expect(shellFalso.llamadasDe('ondal_historial')[0].args).toEqual({ periodo: '30', orden: 'newest' });
    unmount();

    shellFalso.responder('ondal_historial', historial({ creditos: [] }));
    render(<OperacionesCantarel {...props()} />);
    await accion('historial');
    await waitFor(() => expect(dialogo()).toHaveTextContent('No hay entradas en los últimos 30 días.'));
  });

  it('en pesos, cada cifra del historial se lee en pesos como el precio', async () => {
    tarifasFijar({ costoCredito: 1, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: false });
    render(<OperacionesCantarel {...props({}, { precioUnidad: 'mxn' })} />);
    await accion('historial');
    await waitFor(() => expect(dialogo()).toHaveTextContent('Saldo actual$140.00 MXN'));
    expect(dialogo()).toHaveTextContent('Créditos cargados este mes$3,085.00 MXN');
    expect(dialogo()).toHaveTextContent('Entrada de créditos2026-12-01 20:15+$50.00 MXN');
  });

  it('sin cuenta no pide nada: el historial lo dice y el ranking es de esta sesión', async () => {
    const sesion = [1, 2, 1, 1, 1, 1, 2].map((n) => pistaDePrueba(n, { titulo: `Tema ${n}` }));
    sesion.push(pistaDePrueba(3, { titulo: 'Tema 3' }));
    render(<OperacionesCantarel {...props({ sesion }, { token: '' })} />);
    await accion('historial');
    expect(dialogo()).toHaveTextContent('Conecta una cuenta Ondal para consultar las monedas ingresadas.');
    expect(dialogo()).not.toHaveTextContent('Saldo actual');
    await tecla('Escape');
    await accion('ranking');
    expect(dialogo()).toHaveTextContent('Las canciones más reproducidas en esta sesión.');
    const filas = Array.from(document.querySelectorAll('.op-ranking li')).map((li) => li.textContent);
    expect(filas).toEqual(['1Tema 15 veces', '2Tema 22 veces', '3Tema 31 vez']);
    expect(shellFalso.llamadasDe('ondal_historial')).toHaveLength(0);
  });

  it('mientras carga y tras un fallo: guiones, el error en palabras del cliente y el ranking de la sesión', async () => {
    const anotados = vi.spyOn(console, 'warn').mockImplementation(() => {});
    onTestFinished(() => anotados.mockRestore());
    const retenidas = shellFalso.retener('ondal_historial');
    const sesion = [pistaDePrueba(1, { titulo: 'Tema 1' })];
    render(<OperacionesCantarel {...props({ sesion })} />);
    await accion('ranking');
    expect(dialogo()).toHaveTextContent('Las canciones más reproducidas de los últimos 30 días.');
    expect(dialogo()).toHaveTextContent('Procesando…');
    expect(dialogo()).toHaveTextContent('Tema 11 vez');
    const sinServidor = 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:36785';
    await act(() => retenidas[0].rechazar(new ConCodigo(sinServidor, CODIGOS_COMUNES.sinConexion)));
    expect(screen.getByRole('alert')).toHaveTextContent(/^Sin conexión con el servidor\. Avisa al encargado\.$/);
    expect(dialogo()).not.toHaveTextContent('Todavía no hay reproducciones.');
    expect(dialogo()).toHaveTextContent('Tema 11 vez');
    await tecla('Escape');

    act(() => void creditosFijar(78));
    await accion('historial');
    await act(() => retenidas[1].rechazar(new ConCodigo('El servidor respondió 500: {"error":"fallo interno"}', CODIGOS_COMUNES.respuestaInesperada)));
    // The balance is the one the page holds.
    expect(dialogo()).toHaveTextContent('Saldo actual78');
    expect(dialogo()).toHaveTextContent('Créditos cargados este mes—');
    expect(dialogo()).not.toHaveTextContent('No hay entradas');
    expect(screen.getByRole('alert')).toHaveTextContent(/^El servidor no respondió como se esperaba\. Avisa al encargado\.$/);
    // The operator finds the exact texts in the log.
    const log = anotados.mock.calls.map((c) => String(c[0]));
    expect(log).toEqual([expect.stringContaining(sinServidor), expect.stringContaining('El servidor respondió 500')]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ['Escape', () => tecla('Escape')],
    ['el botón de cerrar', () => act(async () => fireEvent.click(boton('Cerrar diálogo')))],
    ['«Volver a la cantarel»', () => act(async () => fireEvent.click(boton('Volver a la cantarel')))],
  ])('mientras el historial no llega, %s lo cierra; la respuesta tardía no lo abre ni se muestra', async (_, cerrar) => {
    const retenidas = shellFalso.retener('ondal_historial');
    render(<OperacionesCantarel {...props()} />);
    await accion('historial');
    expect(dialogo()).toHaveTextContent('Procesando…');
    await cerrar();
    expect(dialogo()).toBeNull();
    await act(() => retenidas[0].resolver(historial({ populares: [{ pista: 'Tardía', veces: 3 }] })));
    expect(dialogo()).toBeNull();
    // opened again, it asks again and shows only that answer
    await accion('ranking');
    await act(() => retenidas[1].resolver(historial()));
    expect(dialogo()).toHaveTextContent('Del servidor9 veces');
    expect(dialogo()).not.toHaveTextContent('Tardía');
  });

  it('abierto, cada moneda o cobro que se asienta pone al día el saldo y vuelve a leer la lista, una lectura a la vez', async () => {
    const entrada = (cantidad: number, minuto: number) => ({ cantidad, fecha: `2026-12-02 21:0${minuto}` });
    const entradas = () => document.querySelectorAll('.op-historial li').length;
    let saldoServidor = 56;
    shellFalso.responder('ondal_moneda_teclado', () => ({ agregado: 4, creditos: (saldoServidor += 4) }));
    shellFalso.responder('moneda_guardada_atendida', null);
    const lecturas = shellFalso.retener('ondal_historial');
    // The page's coin handling, as the root runs it, counting the coins the window keeps.
    const avisosMoneda: string[] = [];
    const cuenta = { servidor: 'http://127.0.0.1:8765', usuario: 'bar' };
    const monedero = crearSenalMonedero({ token: () => 'tok', cuenta: () => cuenta, aviso: (t) => avisosMoneda.push(t) });
    let n = 0;
    const moneda = (canal: 1 | 2) => act(() => monedero.contar({ canal, solicitud: `m-${(n += 1)}`, llegada: 0, cuenta }));
    render(<OperacionesCantarel {...props()} />);
    await accion('historial');
    await act(() => lecturas[0].resolver(historial()));
    expect(dialogo()).toHaveTextContent('Saldo actual56');
    expect(entradas()).toBe(1);

    // The coin's balance shows at once; its entry comes with the list read again.
    await moneda(1);
    await waitFor(() => expect(dialogo()).toHaveTextContent('Saldo actual60'));
    expect(lecturas).toHaveLength(2);
    // Two more settle during that read (a coin, then a charge): nothing is sent meanwhile.
    await moneda(2);
    await waitFor(() => expect(dialogo()).toHaveTextContent('Saldo actual64'));
    const cobro = turnoSaldo('operacion');
    act(() => void creditosFijar((saldoServidor -= 1), cobro));
    expect(dialogo()).toHaveTextContent('Saldo actual63');
    expect(lecturas).toHaveLength(2);
    // That read was taken on the server before them: its list shows, its balance does not.
    await act(() => lecturas[1].resolver(historial({ creditos: [entrada(4, 1), ...historial().creditos], resumen: { ...historial().resumen, saldo: 60 } })));
    expect(entradas()).toBe(2);
    expect(dialogo()).toHaveTextContent('Saldo actual63');
    // One more read for both.
    expect(lecturas).toHaveLength(3);
    await act(() =>
      lecturas[2].resolver(historial({ creditos: [entrada(4, 2), entrada(4, 1), ...historial().creditos], resumen: { ...historial().resumen, saldo: 63 } })),
    );
    expect(entradas()).toBe(3);
    expect(dialogo()).toHaveTextContent('Saldo actual63');
    await shellFalso.esperar();
    expect(lecturas).toHaveLength(3);

    // Closed, a coin reads nothing.
    await tecla('Escape');
    await moneda(1);
    expect(avisosMoneda).toHaveLength(3);
    expect(lecturas).toHaveLength(3);
  });

  it('una respuesta que llega con el diálogo cerrado se descarta', async () => {
    const retenidas = shellFalso.retener('ondal_historial');
    const { rerender } = render(<OperacionesCantarel {...props()} />);
    await accion('ranking');
    // A new account while it loads asks again; the first answer is dropped.
    rerender(<OperacionesCantarel {...props({}, { token: 'otro' })} />);
    await waitFor(() => expect(retenidas).toHaveLength(2));
    await act(() => retenidas[0].resolver(historial({ populares: [{ pista: 'Vieja', veces: 3 }] })));
    expect(dialogo()).not.toHaveTextContent('Vieja');
    await act(() => retenidas[1].resolver(historial()));
    expect(dialogo()).toHaveTextContent('Del servidor9 veces');
  });
});

describe('restablecer', () => {
  it('sin opciones no se confirma; el saldo sólo para bar o administrador con cuenta', async () => {
    const { rerender } = render(<OperacionesCantarel {...props({}, { rol: 'operador' })} />);
    await accion('reiniciar');
    const cola = screen.getByRole('checkbox', { name: 'Detener la música y vaciar la cola' });
    const saldo = screen.getByRole('checkbox', { name: 'Poner en cero el saldo de esta cuenta en Ondal' });
    expect(cola).toBeChecked();
    expect(saldo).toBeDisabled();
    await act(async () => fireEvent.click(cola));
    expect(boton('Confirmar restablecimiento')).toBeDisabled();
    for (const [rol, token, habilitado] of [['admin', 'tok', true], ['bar', 'tok', true], ['bar', '', false]] as const) {
      rerender(<OperacionesCantarel {...props({}, { rol, token })} />);
      expect(saldo.hasAttribute('disabled')).toBe(!habilitado);
    }
  });

  it('un saldo que no se pudo poner en cero deja la cola; confirmar otra vez usa la misma solicitud', async () => {
    shellFalso.fallar('ondal_reiniciar_creditos', new ConCodigo('No se pudo conectar con el servidor: x', CODIGOS_COMUNES.sinConexion));
    render(<OperacionesCantarel {...props()} />);
    await accion('reiniciar');
    await act(async () => fireEvent.click(screen.getByRole('checkbox', { name: /saldo/ })));
    await act(async () => fireEvent.click(boton('Confirmar restablecimiento')));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('Sin conexión con el servidor. Avisa al encargado.'));
    expect(rep.cola).toEqual(['a', 'b']);
    expect(restablecidas).toBe(0);

    shellFalso.responder('ondal_reiniciar_creditos', 0);
    await act(async () => fireEvent.click(boton('Confirmar restablecimiento')));
    await waitFor(() => expect(dialogo()).toBeNull());
    const [primera, segunda] = shellFalso.llamadasDe('ondal_reiniciar_creditos').map((l) => l.args.solicitud);
    expect(segunda).toBe(primera);
    expect(rep.cola).toEqual([]);
    expect(restablecidas).toBe(1);
    expect(cuentaEstado().creditos).toBe(0);
    expect(avisos).toEqual(['Cantarel restablecida.']);

    // Opened again, a new id.
    await accion('reiniciar');
    await act(async () => fireEvent.click(screen.getByRole('checkbox', { name: /saldo/ })));
    await act(async () => fireEvent.click(boton('Confirmar restablecimiento')));
    await waitFor(() => expect(shellFalso.llamadasDe('ondal_reiniciar_creditos')).toHaveLength(3));
    expect(shellFalso.llamadasDe('ondal_reiniciar_creditos')[2].args.solicitud).not.toBe(primera);
  });

  it('una canción que empezó a arrancar con el diálogo abierto se deja; el cobro que contesta tarde no pisa el cero', async () => {
    shellFalso.responder('ondal_reiniciar_creditos', 0);
    creditosFijar(78);
    render(<OperacionesCantarel {...props()} />);
    await accion('reiniciar');
    await act(async () => fireEvent.click(screen.getByRole('checkbox', { name: /saldo/ })));
    // the song before ended: the next one waits on its charge
    rep.preparando = true;
    const cobro = turnoSaldo('operacion');
    await act(async () => fireEvent.click(boton('Confirmar restablecimiento')));
    await waitFor(() => expect(dialogo()).toBeNull());
    expect(rep).toMatchObject({ cola: [], preparando: false });
    expect(avisos).toEqual(['Cantarel restablecida.']);
    act(() => void creditosFijar(77, cobro));
    expect(cuentaEstado().creditos).toBe(0);
  });

  it('mientras arranca una canción no se abre', async () => {
    rep.preparando = true;
    render(<OperacionesCantarel {...props()} />);
    await accion('reiniciar');
    expect(dialogo()).toBeNull();
    expect(avisos).toEqual(['Espera a que termine de iniciar la canción.']);
  });

  it('con flechas y la tecla de aceptar se marca una casilla', async () => {
    render(<OperacionesCantarel {...props()} />);
    await accion('reiniciar');
    const saldo = screen.getByRole('checkbox', { name: /saldo/ });
    saldo.focus();
    await tecla('Enter');
    expect(saldo).toBeChecked();
  });
});

describe('cerrar, apagar y guardar una copia', () => {
  it('fuera de la aplicación no se llama a nada', async () => {
    shellFalso.fijarEnShell(false);
    render(<OperacionesCantarel {...props()} />);
    await accion('apagar');
    await act(async () => fireEvent.click(boton('Sí, apagar computadora')));
    expect(screen.getByRole('alert')).toHaveTextContent('Esta acción está disponible en la aplicación de escritorio.');
    expect(shellFalso.llamadas).toHaveLength(0);
  });

  it.each([
    ['cerrar', 'Sí, cerrar programa'],
    ['apagar', 'Sí, apagar computadora'],
  ] as const)('%s pide sistema_accion y cierra el diálogo; un fallo se queda en él', async (a, si) => {
    shellFalso.fallar('sistema_accion', 'No se pudo apagar el equipo: x');
    render(<OperacionesCantarel {...props()} />);
    await accion(a);
    await act(async () => fireEvent.click(boton(si)));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('No se pudo apagar el equipo: x'));
    shellFalso.responder('sistema_accion', null);
    await act(async () => fireEvent.click(boton(si)));
    await waitFor(() => expect(dialogo()).toBeNull());
    expect(shellFalso.llamadasDe('sistema_accion').map((l) => l.args)).toEqual([{ accion: a }, { accion: a }]);
  });

  it('tras un apagado que el sistema rechaza el foco sigue en la acción: la tecla de aceptar lo intenta otra vez', async () => {
    const intentos = shellFalso.retener('sistema_accion');
    render(<OperacionesCantarel {...props()} />);
    await accion('apagar');
    const si = boton('Sí, apagar computadora');
    si.focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(intentos).toHaveLength(1));
    // While it is asked, the action keeps the focus, says it is busy and takes no second press.
    expect(si).toHaveFocus();
    expect(si).toHaveAttribute('aria-busy', 'true');
    await userEvent.keyboard('{Enter}');
    await act(() => shellFalso.esperar());
    expect(intentos).toHaveLength(1);

    await act(() => intentos[0].rechazar('El sistema no autorizó el apagado. Revisa los permisos de RukCantarel.'));
    expect(screen.getByRole('alert')).not.toBeEmptyDOMElement();
    expect(si).toHaveFocus();
    expect(si).not.toHaveAttribute('aria-busy');
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(intentos).toHaveLength(2));
    await act(() => intentos[1].resolver(null));
    await waitFor(() => expect(dialogo()).toBeNull());
  });

  it('un apagado que no se pudo pedir al sistema se dice en castellano; el texto exacto queda en el registro', async () => {
    const anotados = vi.spyOn(console, 'warn').mockImplementation(() => {});
    onTestFinished(() => anotados.mockRestore());
    const exacto = 'No se pudo solicitar el apagado: No such file or directory (os error 2)';
    shellFalso.fallar('sistema_accion', new ConCodigo(exacto, CODIGO_APAGADO_NO_SOLICITADO));
    render(<OperacionesCantarel {...props()} />);
    await accion('apagar');
    await act(async () => fireEvent.click(boton('Sí, apagar computadora')));
    await waitFor(() =>
      expect(screen.getByRole('alert')).toHaveTextContent(
        /^No se pudo apagar la computadora: el sistema no respondió a la orden de apagado\. Avisa al encargado\.$/,
      ),
    );
    expect(titulo()).toBe('¿Apagar la computadora?');
    expect(anotados.mock.calls.map((c) => String(c[0]))).toEqual([`Fallo: ${exacto}`]);
  });

  it('sin canción elegida avisa; con ella pregunta dónde, muestra el progreso y avisa dónde quedó', async () => {
    const { rerender } = render(<OperacionesCantarel {...props({ pista: null })} />);
    await accion('comprar');
    expect(dialogo()).toBeNull();
    expect(avisos).toEqual(['Selecciona la canción que quieres guardar.']);

    const pista: Pista = pistaDelServidor(3, { titulo: 'Amor/Eterno?', artista: 'Rocío', ruta: '/player/media?f=x%2Fy.FLAC' });
    shellFalso.responder('plugin:dialog|save', null);
    const exportar = shellFalso.retener('pista_exportar');
    rerender(<OperacionesCantarel {...props({ pista })} />);
    await accion('comprar');
    expect(dialogo()).toHaveTextContent('Amor/Eterno?Rocío');
    // Cancelled: the dialog stays.
    await act(async () => fireEvent.click(boton('Elegir carpeta y guardar')));
    expect(shellFalso.llamadasDe('plugin:dialog|save')[0].args).toEqual({
      options: { title: 'Guardar canción', defaultPath: 'Amor_Eterno_.FLAC', filters: [{ name: 'Archivo multimedia', extensions: ['FLAC'] }] },
    });
    expect(titulo()).toBe('Guardar una copia de la canción');
    expect(exportar).toHaveLength(0);

    shellFalso.responder('plugin:dialog|save', '/tmp/copia.FLAC');
    await act(async () => fireEvent.click(boton('Elegir carpeta y guardar')));
    await waitFor(() => expect(exportar).toHaveLength(1));
    expect(exportar[0].args).toMatchObject({ pista, destino: '/tmp/copia.FLAC' });
    expect(dialogo()).toHaveTextContent('Preparando…');
    const barra = screen.getByRole('progressbar', { name: 'Guardando canción' });
    expect(barra).not.toHaveAttribute('value');
    expect(boton('Cancelar')).toHaveAttribute('aria-disabled', 'true');
    await tecla('Escape');
    expect(dialogo()).not.toBeNull();
    await act(async () => shellFalso.enviarCanal(shellFalso.canalDe('pista_exportar'), 0, { fase: 'Copiando', actual: 2_097_152, total: 4_194_304, unidad: 'bytes' }));
    expect(dialogo()).toHaveTextContent('2.0 MB de 4.0 MB');
    expect(barra).toHaveAttribute('max', '4194304');
    expect(barra).toHaveAttribute('value', '2097152');
    await act(() => exportar[0].resolver('/tmp/copia.FLAC'));
    await waitFor(() => expect(dialogo()).toBeNull());
    expect(avisos.at(-1)).toBe('Canción guardada en /tmp/copia.FLAC');
  });
});
