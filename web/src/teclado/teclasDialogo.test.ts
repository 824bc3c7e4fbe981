import type { Teclado } from '../tipos/ajustes';
import { tecladoPredeterminado } from './teclas';
import { teclaEnDialogo } from './teclasDialogo';

// A row of three buttons as a small dialog has them, answered in order (as Tab goes), on a
// cabinet whose operator gave moving and accepting to keys of the number pad.
const CABINA: Teclado = {
  ...tecladoPredeterminado(),
  asignaciones: { subir: 'Numpad8', bajar: 'Numpad2', izquierda: 'Numpad4', derecha: 'Numpad6', aceptar: 'Numpad5' },
};

let panel: HTMLDivElement;
let pulsados: string[];
let atendidas: boolean[];
const oyente = (e: KeyboardEvent) => atendidas.push(teclaEnDialogo(e, panel, CABINA, 'orden'));

const boton = (nombre: string) => [...panel.querySelectorAll('button')].find((b) => b.textContent === nombre)!;
const foco = () => document.activeElement?.textContent;

function pulsar(key: string, code: string, extra: KeyboardEventInit = {}): KeyboardEvent {
  const e = new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true, ...extra });
  (document.activeElement ?? document.body).dispatchEvent(e);
  return e;
}

describe('teclas de un diálogo de pocos botones', () => {
  beforeEach(() => {
    pulsados = [];
    atendidas = [];
    panel = document.createElement('div');
    for (const nombre of ['Rechazar', 'Aceptar', 'Más opciones']) {
      const b = document.createElement('button');
      b.textContent = nombre;
      b.addEventListener('click', () => pulsados.push(nombre));
      panel.append(b);
    }
    document.body.append(panel);
    window.addEventListener('keydown', oyente, true);
  });
  afterEach(() => {
    window.removeEventListener('keydown', oyente, true);
    panel.remove();
  });

  it.each([
    ['→ avanza', 'ArrowRight', 'ArrowRight', 'Más opciones'],
    ['↓ avanza', 'ArrowDown', 'ArrowDown', 'Más opciones'],
    ['← retrocede', 'ArrowLeft', 'ArrowLeft', 'Rechazar'],
    ['↑ retrocede', 'ArrowUp', 'ArrowUp', 'Rechazar'],
    ['la tecla de «derecha» del operador avanza', '6', 'Numpad6', 'Más opciones'],
    ['la tecla de «subir» del operador retrocede', '8', 'Numpad8', 'Rechazar'],
  ])('%s', (_caso, key, code, esperado) => {
    boton('Aceptar').focus();
    const e = pulsar(key, code);
    expect(foco()).toBe(esperado);
    // The key goes no further: the page's key layer does not move the list behind.
    expect(e.defaultPrevented).toBe(true);
  });

  it('da la vuelta por los extremos, como Tab y Shift+Tab', () => {
    boton('Más opciones').focus();
    pulsar('ArrowRight', 'ArrowRight');
    expect(foco()).toBe('Rechazar');
    pulsar('ArrowUp', 'ArrowUp');
    expect(foco()).toBe('Más opciones');
  });

  it('la tecla de «aceptar» del operador pulsa el botón con el foco, y sólo ése', () => {
    boton('Rechazar').focus();
    pulsar('6', 'Numpad6');
    pulsar('5', 'Numpad5');
    expect(pulsados).toEqual(['Aceptar']);
  });

  it('Enter y Espacio quedan al botón mismo; con Ctrl o Alt la tecla no es del diálogo', () => {
    boton('Aceptar').focus();
    pulsar('Enter', 'Enter');
    pulsar(' ', 'Space');
    pulsar('6', 'Numpad6', { ctrlKey: true });
    pulsar('5', 'Numpad5', { altKey: true });
    expect(atendidas).toEqual([false, false, false, false]);
    expect(foco()).toBe('Aceptar');
    expect(pulsados).toEqual([]);
  });

  it('con el foco fuera del panel, la primera flecha lo trae al primer botón (o al último hacia atrás)', () => {
    document.body.focus();
    pulsar('ArrowDown', 'ArrowDown');
    expect(foco()).toBe('Rechazar');
    document.body.focus();
    pulsar('ArrowLeft', 'ArrowLeft');
    expect(foco()).toBe('Más opciones');
  });
});

describe('teclas de un diálogo con una lista larga y una casilla', () => {
  // A ranking of 30 places in a box that shows 8 (40 px rows in a 320 px box), a switch and
  // a button, as the operator's dialogs have them.
  let dialogo: HTMLDivElement;
  let lista: HTMLOListElement;
  let casilla: HTMLInputElement;
  const oyenteDialogo = (e: KeyboardEvent) => teclaEnDialogo(e, dialogo, CABINA, 'orden');

  beforeEach(() => {
    dialogo = document.createElement('div');
    dialogo.innerHTML = `<ol style="overflow-y: auto">${'<li>lugar</li>'.repeat(30)}</ol>
      <label><input type="checkbox" role="switch"> Modo de mantenimiento</label><button>Volver</button>`;
    lista = dialogo.querySelector('ol')!;
    Object.defineProperties(lista, { clientHeight: { value: 320 }, scrollHeight: { value: 1200 } });
    casilla = dialogo.querySelector('input')!;
    document.body.append(dialogo);
    window.addEventListener('keydown', oyenteDialogo, true);
  });
  afterEach(() => {
    window.removeEventListener('keydown', oyenteDialogo, true);
    dialogo.remove();
  });

  it('↓ recorre la lista hasta su último lugar y sólo entonces mueve el foco; ↑ vuelve', () => {
    const volver = dialogo.querySelector('button')!;
    volver.focus();
    const vistos: number[] = [];
    for (let i = 0; i < 4; i++) {
      expect(pulsar('2', 'Numpad2').defaultPrevented).toBe(true);
      // jsdom does not stop a box at its end as a browser does
      lista.scrollTop = Math.min(lista.scrollTop, 1200 - 320);
      vistos.push(lista.scrollTop);
    }
    expect(vistos).toEqual([240, 480, 720, 880]);
    expect(document.activeElement).toBe(volver);
    pulsar('ArrowDown', 'ArrowDown');
    expect(document.activeElement).toBe(casilla);
    pulsar('ArrowUp', 'ArrowUp');
    expect(lista.scrollTop).toBe(640);
    expect(document.activeElement).toBe(casilla);
  });

  it('una lista que toma el foco se recorre sólo mientras lo tiene: la flecha la alcanza primero', () => {
    const volver = dialogo.querySelector('button')!;
    lista.tabIndex = 0;
    volver.focus();
    pulsar('ArrowUp', 'ArrowUp');
    expect(document.activeElement).toBe(casilla);
    expect(lista.scrollTop).toBe(0);
    pulsar('ArrowUp', 'ArrowUp');
    expect(document.activeElement).toBe(lista);
    expect(lista.scrollTop).toBe(0);
    pulsar('ArrowDown', 'ArrowDown');
    expect(document.activeElement).toBe(lista);
    expect(lista.scrollTop).toBe(240);
  });

  it('Enter y la tecla de aceptar del operador cambian la casilla; Espacio queda a la casilla misma', () => {
    casilla.focus();
    expect(pulsar('Enter', 'Enter').defaultPrevented).toBe(true);
    expect(casilla.checked).toBe(true);
    pulsar('5', 'Numpad5');
    expect(casilla.checked).toBe(false);
    expect(pulsar(' ', 'Space').defaultPrevented).toBe(false);
    casilla.disabled = true;
    pulsar('Enter', 'Enter');
    expect(casilla.checked).toBe(false);
  });
});
