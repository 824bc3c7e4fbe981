import { act, fireEvent, render, screen } from '@testing-library/react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { EVENTO_ATAJO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { pistaDePrueba } from '../pruebas/pistas';
import { fondoDeTonos, PantallaReposo } from './PantallaReposo';

const pista = (n: number) => pistaDePrueba(n, { titulo: `Luna ${n}`, artista: 'Amparo Vidal', categoria: 'Amparo Vidal' });

const ajustes = (cambios: Partial<Ajustes> = {}): Ajustes => ({
  ...ajustesPredeterminados(),
  portadaReposoSegundos: 5,
  ...cambios,
});

interface Estado {
  ajustes?: Ajustes;
  pista?: Pista | null;
  sonando?: boolean;
  activa?: boolean;
}

function montar(inicial: Estado = {}) {
  let estado = { ajustes: ajustes(), pista: pista(1), sonando: true, activa: true, ...inicial };
  const r = render(<PantallaReposo {...estado} base="" />);
  return {
    cambiar(c: Estado) {
      estado = { ...estado, ...c };
      r.rerender(<PantallaReposo {...estado} base="" />);
    },
  };
}

function pasar(ms: number) {
  void act(() => {
    vi.advanceTimersByTime(ms);
  });
}
const panel = () => screen.queryByRole('dialog', { name: 'Canción en reproducción' });

function puntero(tipo: string, pointerType: string, x: number, y: number) {
  const e = new MouseEvent(tipo, { bubbles: true, cancelable: true, clientX: x, clientY: y });
  Object.defineProperty(e, 'pointerType', { value: pointerType });
  void act(() => {
    document.body.dispatchEvent(e);
  });
}

describe('pantalla de reposo', () => {
  const capa = vi.fn();
  const atajos = vi.fn();
  let quitarAtajo = () => {};
  beforeEach(() => {
    vi.useFakeTimers();
    // jsdom draws nothing; the panel's colour wash is then simply empty.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    capa.mockClear();
    atajos.mockClear();
    window.addEventListener('keydown', capa);
    quitarAtajo = eventoEscuchar(EVENTO_ATAJO, atajos);
  });
  afterEach(() => {
    window.removeEventListener('keydown', capa);
    quitarAtajo();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('aparece tras el tiempo configurado con la canción y toma el foco', () => {
    montar();
    pasar(4999);
    expect(panel()).toBeNull();
    pasar(1);
    expect(panel()).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Luna 1' })).toBeInTheDocument();
    expect(screen.getByText('Amparo Vidal')).toBeInTheDocument();
    expect(screen.getByText('Toca la pantalla o pulsa una tecla para volver')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Portada de Amparo Vidal' })).toHaveAttribute('src', '/artista-sin-portada.png');
    expect(screen.getByRole('button', { name: 'Volver a la cantarel' })).toHaveFocus();
  });

  it('cada toque o tecla vuelve a contar desde cero', () => {
    montar();
    pasar(4000);
    puntero('pointerdown', 'touch', 10, 10);
    pasar(4000);
    fireEvent.keyDown(document.body, { key: 'a', code: 'KeyA' });
    pasar(4000);
    fireEvent.wheel(document.body);
    pasar(4999);
    expect(panel()).toBeNull();
    pasar(1);
    expect(panel()).toBeInTheDocument();
  });

  // portadaReposoSegundos → milliseconds until it shows (null: never)
  it.each([
    [0, null],
    [undefined, 10000],
    [5000, 3600000],
    [-1, null],
  ])('con %j segundos aparece a los %j ms', (segundos, ms) => {
    const a = ajustes();
    (a as { portadaReposoSegundos?: number }).portadaReposoSegundos = segundos;
    montar({ ajustes: a });
    if (ms === null) {
      pasar(3600000 * 2);
      expect(panel()).toBeNull();
      return;
    }
    pasar(ms - 1);
    expect(panel()).toBeNull();
    pasar(1);
    expect(panel()).toBeInTheDocument();
  });

  it.each([
    ['en pausa', { sonando: false }],
    ['sin canción', { pista: null }],
    ['fuera de la rockola', { activa: false }],
  ])('no se arma %s, y al cambiar a eso se oculta', (_caso, cambio) => {
    const m = montar(cambio);
    pasar(60000);
    expect(panel()).toBeNull();
    m.cambiar({ sonando: true, pista: pista(1), activa: true });
    pasar(5000);
    expect(panel()).toBeInTheDocument();
    m.cambiar(cambio);
    expect(panel()).toBeNull();
    pasar(60000);
    expect(panel()).toBeNull();
  });

  it('con un diálogo abierto no aparece y sigue esperando; ni con la página oculta', () => {
    const dialogo = document.createElement('div');
    dialogo.setAttribute('role', 'alertdialog');
    document.body.append(dialogo);
    montar();
    pasar(30000);
    expect(panel()).toBeNull();
    dialogo.remove();
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    try {
      pasar(30000);
      expect(panel()).toBeNull();
    } finally {
      Object.defineProperty(document, 'hidden', { value: false, configurable: true });
    }
    pasar(5000);
    expect(panel()).toBeInTheDocument();
  });

  it('una tecla lo oculta y no llega a nadie más', () => {
    montar();
    pasar(5000);
    fireEvent.keyDown(screen.getByRole('button', { name: 'Volver a la cantarel' }), { key: 'Enter', code: 'Enter' });
    expect(panel()).toBeNull();
    expect(capa).not.toHaveBeenCalled();
    expect(atajos).not.toHaveBeenCalled();
    pasar(5000);
    expect(panel()).toBeInTheDocument();
  });

  it('una moneda, que la raíz cuenta antes de que su tecla llegue aquí, lo oculta y vuelve a contar', () => {
    montar();
    pasar(5000);
    void act(() => eventoEmitir(EVENTO_ATAJO, 'monedero2'));
    expect(panel()).toBeNull();
    pasar(4999);
    expect(panel()).toBeNull();
    pasar(1);
    expect(panel()).toBeInTheDocument();
    // other actions are the jukebox's business
    void act(() => eventoEmitir(EVENTO_ATAJO, 'bajar'));
    expect(panel()).toBeInTheDocument();
  });

  it('con las teclas apagadas la moneda tampoco cuenta', () => {
    montar({
      ajustes: ajustes({
        teclado: { ...ajustesPredeterminados().teclado, habilitado: false, asignaciones: { monedero1: 'KeyC' } },
      }),
    });
    pasar(5000);
    fireEvent.keyDown(document.body, { key: 'c', code: 'KeyC' });
    expect(panel()).toBeNull();
    expect(atajos).not.toHaveBeenCalled();
  });

  it('la rueda lo oculta y se la traga', () => {
    const rueda = vi.fn();
    document.addEventListener('wheel', rueda);
    try {
      montar();
      pasar(5000);
      fireEvent.wheel(document.body);
      expect(panel()).toBeNull();
      expect(rueda).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener('wheel', rueda);
    }
  });

  it('un ratón que se mueve lo oculta; un dedo o un lápiz no, ni un movimiento sin desplazamiento', () => {
    montar();
    puntero('pointermove', 'mouse', 100, 100);
    pasar(5000);
    puntero('pointermove', 'mouse', 100, 100);
    expect(panel()).toBeInTheDocument();
    puntero('pointermove', 'touch', 140, 100);
    puntero('pointermove', 'pen', 150, 100);
    expect(panel()).toBeInTheDocument();
    puntero('pointermove', 'mouse', 160, 100);
    expect(panel()).toBeNull();
  });

  it('un toque en el panel lo oculta y vuelve a contar', () => {
    montar();
    pasar(5000);
    fireEvent.click(screen.getByRole('heading', { name: 'Luna 1' }));
    expect(panel()).toBeNull();
    pasar(4999);
    expect(panel()).toBeNull();
    pasar(1);
    expect(panel()).toBeInTheDocument();
  });

  it('una canción nueva cierra el panel y vuelve a contar', () => {
    const m = montar();
    pasar(5000);
    m.cambiar({ pista: pista(2) });
    expect(panel()).toBeNull();
    pasar(5000);
    expect(screen.getByRole('heading', { name: 'Luna 2' })).toBeInTheDocument();
  });

  it('devuelve el foco al cerrarse', () => {
    const boton = document.createElement('button');
    document.body.append(boton);
    boton.focus();
    try {
      montar();
      pasar(5000);
      expect(boton).not.toHaveFocus();
      fireEvent.keyDown(document.activeElement as Element, { key: 'x', code: 'KeyX' });
      expect(boton).toHaveFocus();
    } finally {
      boton.remove();
    }
  });
});

describe('tonos de la portada detrás del panel', () => {
  it('cada esquina toma el color medio de su cuarto de la portada, a media luz', () => {
    const lado = 12;
    const px = new Uint8ClampedArray(lado * lado * 4);
    for (let y = 0; y < lado; y++) {
      for (let x = 0; x < lado; x++) {
        const i = (y * lado + x) * 4;
        const cuarto = (y < 6 ? 0 : 2) + (x < 6 ? 0 : 1);
        px.set([[200, 0, 0], [0, 200, 0], [0, 0, 200], [100, 100, 100]][cuarto], i);
        px[i + 3] = 255;
      }
    }
    const css = fondoDeTonos(px);
    expect(css.match(/rgb\([^)]*\)/g)).toEqual(['rgb(100 0 0)', 'rgb(0 100 0)', 'rgb(0 0 100)', 'rgb(50 50 50)']);
    expect(css.endsWith('#02060e')).toBe(true);
  });
});
