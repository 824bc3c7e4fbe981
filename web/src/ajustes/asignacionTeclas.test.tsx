import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { shellFalso } from '../pruebas/shellFalso';
import { tecladoPredeterminado } from '../teclado/teclas';
import { registrarPrueba, validarAsignacion, type EntradaPrueba } from './asignacionTeclas';
import { ajustesDe } from '../pruebas/arnesAjustes';
import { TarjetaTeclas } from './TarjetaTeclas';
import type { IdAccion } from '../teclado/acciones';
import type { Ajustes, AjustesParciales, Teclado } from '../tipos/ajustes';

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 20_000 });

const RESERVADA_ESC_TAB = 'Escape y Tab se reservan para cancelar y moverte por los controles.';
const RESERVADA_SISTEMA = 'Esta combinación está reservada por el sistema. Elige otra.';
const RESERVADA_M = 'M está reservada para recuperar el acceso a ajustes.';

const con = (asignaciones: Teclado['asignaciones']): Teclado => ({ ...tecladoPredeterminado(), asignaciones });

describe('validarAsignacion', () => {
  it.each<[string, IdAccion, Teclado, string | null]>([
    ['Tab', 'buscar', con({}), RESERVADA_ESC_TAB],
    ['Shift+Tab', 'buscar', con({}), RESERVADA_ESC_TAB],
    ['Ctrl+Tab', 'pausa', con({}), RESERVADA_ESC_TAB],
    ['Alt+Escape', 'pausa', con({}), RESERVADA_ESC_TAB],
    ['Ctrl+KeyW', 'buscar', con({}), RESERVADA_SISTEMA],
    ['Alt+F4', 'cerrar', con({}), RESERVADA_SISTEMA],
    ['Ctrl+Alt+Delete', 'apagar', con({}), RESERVADA_SISTEMA],
    ['Ctrl+Shift+KeyR', 'ranking', con({}), RESERVADA_SISTEMA],
    ['Meta+Space', 'pausa', con({}), RESERVADA_SISTEMA],
    ['Meta+KeyM', 'configuracion', con({}), RESERVADA_SISTEMA],
    ['Ctrl+Meta+KeyQ', 'buscar', con({}), null],
    ['Ctrl+KeyQ', 'buscar', con({}), null],
    ['KeyM', 'buscar', con({}), RESERVADA_M],
    ['KeyM', 'configuracion', con({ configuracion: null }), null],
    ['KeyG', 'buscar', con({}), 'Ya la usa «Cambiar género musical». Quita esa asignación o elige otra tecla.'],
    ['KeyG', 'buscar', con({ genero: null }), null],
    ['KeyG', 'genero', con({}), null],
    ['F9', 'monedero1', con({ monedero2: 'F9' }), 'Ya la usa «Señal del monedero 2». Quita esa asignación o elige otra tecla.'],
  ])('%s para %s', (combinacion, accion, teclado, esperado) => {
    expect(validarAsignacion(combinacion, accion, teclado)).toBe(esperado);
  });

  it('el registro guarda 30 entradas, la más nueva primero', () => {
    let r: EntradaPrueba[] = [];
    for (let i = 1; i <= 31; i++) r = registrarPrueba(r, { id: i, tecla: String(i), codigo: 'KeyA', repetida: false, accion: '' });
    expect(r).toHaveLength(30);
    expect(r[0].id).toBe(31);
    expect(r[29].id).toBe(2);
  });
});

// The card with a parent that takes every save as the new record, as the screen does. With
// `retener`, each save waits until soltar() lets the oldest one go.
let pendientes: (() => void)[] = [];
const soltar = () => act(async () => pendientes.shift()?.());

function montar(inicial: Ajustes = ajustesDe(), falla?: string, retener = false) {
  const guardados: Teclado[] = [];
  function Padre() {
    const [ajustes, setAjustes] = useState(inicial);
    const onGuardar = async (p: AjustesParciales) => {
      if (falla) throw falla;
      guardados.push(p.teclado as Teclado);
      if (retener) await new Promise<void>((r) => pendientes.push(r));
      setAjustes((a) => ({ ...a, ...p }));
    };
    return <TarjetaTeclas ajustes={ajustes} onGuardar={onGuardar} />;
  }
  render(<Padre />);
  return guardados;
}

const pulsar = (code: string, extra: KeyboardEventInit = {}) =>
  fireEvent.keyDown(document.activeElement ?? window, { code, key: code.replace(/^Key/, '').toLowerCase(), ...extra });

beforeEach(() => {
  shellFalso.reiniciar();
  document.documentElement.removeAttribute('data-capturando-tecla');
  pendientes = [];
});

describe('TarjetaTeclas', () => {
  it('una tecla en uso se rechaza y la captura sigue; mantener una tecla guarda una sola vez', async () => {
    const guardados = montar();
    await userEvent.click(screen.getByRole('button', { name: 'Asignar tecla: Buscar canciones y artistas' }));
    const dialogo = screen.getByRole('dialog', { name: 'Presiona la tecla o combinación' });
    expect(document.documentElement.dataset.capturandoTecla).toBe('si');
    pulsar('KeyG');
    expect(within(dialogo).getByRole('alert')).toHaveTextContent('Ya la usa «Cambiar género musical».');
    expect(guardados).toHaveLength(0);

    pulsar('KeyJ');
    pulsar('KeyJ', { repeat: true });
    await act(async () => {});
    expect(guardados).toHaveLength(1);
    expect(guardados[0].asignaciones).toEqual({ buscar: 'KeyJ' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.documentElement.dataset.capturandoTecla).toBeUndefined();
    expect(screen.getByRole('status')).toHaveTextContent('Configuración de teclas guardada.');
    expect(screen.getByRole('button', { name: 'Asignar tecla: Buscar canciones y artistas' })).toHaveTextContent('J');
    expect(screen.getByRole('button', { name: 'Asignar tecla: Buscar canciones y artistas' })).toHaveFocus();
  });

  it('Super solo no es una combinación: ni se asigna ni se registra en la prueba', async () => {
    const guardados = montar();
    await userEvent.click(screen.getByRole('button', { name: 'Asignar tecla: Buscar canciones y artistas' }));
    // The web view names the Super key OSLeft or OSRight.
    for (const code of ['OSLeft', 'OSRight', 'MetaLeft', 'MetaRight']) pulsar(code, { key: 'Meta' });
    await act(async () => {});
    expect(guardados).toHaveLength(0);
    expect(screen.getByRole('dialog', { name: 'Presiona la tecla o combinación' })).toBeInTheDocument();
    pulsar('KeyJ');
    await act(async () => {});
    expect(guardados.map((t) => t.asignaciones)).toEqual([{ buscar: 'KeyJ' }]);

    await userEvent.click(screen.getByRole('tab', { name: /Probar teclado/ }));
    await userEvent.click(screen.getByRole('button', { name: 'Iniciar prueba' }));
    pulsar('OSLeft', { key: 'Meta' });
    expect(screen.getByText('Todavía no se han recibido señales.')).toBeInTheDocument();
  });

  it('la captura se queda con cada tecla: nada llega a los oyentes de la ventana', async () => {
    const oyente = vi.fn();
    window.addEventListener('keydown', oyente);
    try {
      montar();
      await userEvent.click(screen.getByRole('button', { name: 'Asignar tecla: Pausar / continuar' }));
      pulsar('KeyM');
      pulsar('Escape', { key: 'Escape' });
      expect(oyente).not.toHaveBeenCalled();
      expect(screen.queryByRole('dialog')).toBeNull();
    } finally {
      window.removeEventListener('keydown', oyente);
    }
  });

  it('quitar y restaurar: restaurar vacía asignaciones y conserva los monederos', async () => {
    const guardados = montar(ajustesDe({ teclado: { ...tecladoPredeterminado(), monedero1Unidades: 5, asignaciones: { vip: 'KeyZ' } } }));
    await userEvent.click(screen.getByRole('button', { name: 'Quitar tecla: Cambiar género musical' }));
    expect(guardados[0].asignaciones).toEqual({ vip: 'KeyZ', genero: null });
    expect(screen.getByRole('button', { name: 'Asignar tecla: Cambiar género musical' })).toHaveTextContent('Sin asignar');
    await userEvent.click(screen.getByRole('button', { name: 'Restaurar teclas' }));
    const confirmar = screen.getByRole('alertdialog', { name: 'Restaurar teclas' });
    expect(within(confirmar).getByRole('button', { name: 'Cancelar' })).toHaveFocus();
    await userEvent.click(within(confirmar).getByRole('button', { name: 'Restaurar' }));
    expect(guardados[1]).toMatchObject({ asignaciones: {}, monedero1Unidades: 5 });
    expect(screen.getByRole('button', { name: 'Asignar tecla: Cambiar género musical' })).toHaveTextContent('G');
  });

  it('un guardado fallido deja las teclas como estaban y muestra el motivo', async () => {
    montar(ajustesDe(), 'disco lleno');
    await userEvent.click(screen.getByRole('button', { name: 'Quitar tecla: Cambiar género musical' }));
    expect(screen.getByRole('alert')).toHaveTextContent('No se guardó el cambio: disco lleno');
    expect(screen.getByRole('button', { name: 'Asignar tecla: Cambiar género musical' })).toHaveTextContent('G');
  });

  it('la prueba registra sin ejecutar, con repeticiones, y guarda solo las últimas 30', async () => {
    montar(ajustesDe({ teclado: { ...tecladoPredeterminado(), asignaciones: { monedero1: 'F9' } } }));
    await userEvent.click(screen.getByRole('tab', { name: /Probar teclado/ }));
    expect(screen.getByText('Todavía no se han recibido señales.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Iniciar prueba' }));
    pulsar('F9', { key: 'F9' });
    pulsar('F9', { key: 'F9', repeat: true });
    const registro = document.querySelector('.tk-registro')!;
    expect(registro.querySelectorAll('li')).toHaveLength(2);
    expect(registro.querySelectorAll('li')[0]).toHaveTextContent('F9Señal del monedero 1F9 · repetición automática');
    expect(registro.querySelectorAll('li')[1]).toHaveTextContent('F9 · pulsación');
    for (let i = 0; i < 29; i++) pulsar('KeyX');
    expect(registro.querySelectorAll('li')).toHaveLength(30);
    expect(registro.querySelectorAll('li')[0]).toHaveTextContent('Sin asignación');
    pulsar('Escape', { key: 'Escape' });
    expect(screen.getByRole('button', { name: 'Iniciar prueba' })).toBeInTheDocument();
  });

  it('los números de los monederos se guardan como números', async () => {
    const guardados = montar();
    await userEvent.click(screen.getByRole('tab', { name: /Comportamiento/ }));
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Monedero 2 · monedas por señal' }), '10');
    expect(guardados[0].monedero2Unidades).toBe(10);
  });
});

// The control that starts a save keeps the focus while it runs, says it is busy and takes no
// second press, nor does any other control of the card; after the save the focus is where it
// was. Disabled meanwhile, it dropped the focus to the page's body.
describe('el foco mientras se guardan las teclas', () => {
  const ocupadoCon = (control: HTMLElement) => {
    expect(control).toHaveFocus();
    expect(control).not.toBeDisabled();
    expect(control).toHaveAttribute('aria-busy', 'true');
    expect(control).toHaveAttribute('aria-disabled', 'true');
  };
  const libreCon = (control: HTMLElement) => {
    expect(control).toHaveFocus();
    expect(control).not.toHaveAttribute('aria-busy');
  };

  it('asignar: la tecla capturada se guarda con el foco de vuelta en su botón', async () => {
    const guardados = montar(ajustesDe(), undefined, true);
    const boton = screen.getByRole('button', { name: 'Asignar tecla: Buscar canciones y artistas' });
    boton.focus();
    await userEvent.keyboard('{Enter}');
    pulsar('KeyJ');
    await act(async () => {});
    expect(screen.queryByRole('dialog')).toBeNull();
    ocupadoCon(boton);
    await userEvent.keyboard('{Enter}');
    expect(screen.queryByRole('dialog')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Quitar tecla: Pausar / continuar' }));
    boton.focus();
    await soltar();
    expect(guardados).toHaveLength(1);
    libreCon(boton);
    expect(boton).toHaveTextContent('J');
  });

  it('quitar: el foco se queda en el botón, que sin tecla ya no quita nada', async () => {
    const guardados = montar(ajustesDe(), undefined, true);
    const quitar = screen.getByRole('button', { name: 'Quitar tecla: Cambiar género musical' });
    quitar.focus();
    await userEvent.keyboard('{Enter}');
    ocupadoCon(quitar);
    await userEvent.keyboard('{Enter}');
    await soltar();
    libreCon(quitar);
    expect(quitar).toHaveAttribute('aria-disabled', 'true');
    await userEvent.keyboard('{Enter}');
    expect(guardados.map((t) => t.asignaciones)).toEqual([{ genero: null }]);
  });

  it('restaurar: el foco vuelve a «Restaurar teclas» al cerrar la confirmación y ahí se queda', async () => {
    const guardados = montar(ajustesDe({ teclado: { ...tecladoPredeterminado(), asignaciones: { vip: 'KeyZ' } } }), undefined, true);
    const restaurar = screen.getByRole('button', { name: 'Restaurar teclas' });
    restaurar.focus();
    await userEvent.keyboard('{Enter}');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(restaurar).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    await userEvent.click(screen.getByRole('button', { name: 'Restaurar' }));
    ocupadoCon(restaurar);
    await userEvent.keyboard('{Enter}');
    expect(screen.queryByRole('alertdialog')).toBeNull();
    await soltar();
    libreCon(restaurar);
    expect(guardados.map((t) => t.asignaciones)).toEqual([{}]);
  });

  it('comportamiento: un interruptor o una lista que guarda conserva el foco y no toma otro cambio', async () => {
    const guardados = montar(ajustesDe(), undefined, true);
    await userEvent.click(screen.getByRole('tab', { name: /Comportamiento/ }));
    const atajos = screen.getByRole('switch', { name: 'Activar atajos personalizados' });
    const paso = screen.getByRole('combobox', { name: 'Cambio de volumen por pulsación' });
    atajos.focus();
    await userEvent.keyboard(' ');
    ocupadoCon(atajos);
    await userEvent.keyboard(' ');
    await userEvent.selectOptions(paso, '10');
    expect(paso).toHaveValue('5');
    atajos.focus();
    await soltar();
    libreCon(atajos);
    expect(atajos).not.toBeChecked();

    await userEvent.selectOptions(paso, '10');
    ocupadoCon(paso);
    await soltar();
    libreCon(paso);
    expect(guardados.map((t) => [t.habilitado, t.pasoVolumen])).toEqual([
      [false, 5],
      [false, 10],
    ]);
  });
});
