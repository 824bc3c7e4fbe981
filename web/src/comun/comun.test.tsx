import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { uuidDeBytes, nuevoUuid, uuidValido } from './uuid';
import { EnlaceExterno } from './EnlaceExterno';
import { usarDialogo } from './usarDialogo';
import { cantidadEsMx, numeroEsMx } from './formato';
import { EVENTO_COMANDO_EQUIPO, eventoEmitir, eventoEscuchar } from './eventos';

beforeEach(() => shellFalso.reiniciar());

describe('uuid', () => {
  it('marca la versión 4 y la variante sobre bytes aleatorios', () => {
    expect(uuidDeBytes(new Uint8Array(16).fill(0xff))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(uuidDeBytes(new Uint8Array(16))).toBe('00000000-0000-4000-8000-000000000000');
    expect(nuevoUuid()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('sólo la forma que hace la página es un número de solicitud', () => {
    expect(uuidValido(nuevoUuid())).toBe(true);
    expect(uuidValido(uuidDeBytes(new Uint8Array(16).fill(0x5a)))).toBe(true);
    for (const malo of [
      '../../<b>x</b>',
      '',
      '2F1C0B7E-5D4A-4C3B-9A21-0E8F7D6C5B4A', // upper case
      '2f1c0b7e-5d4a-1c3b-9a21-0e8f7d6c5b4a', // version 1
      '2f1c0b7e-5d4a-4c3b-7a21-0e8f7d6c5b4a', // another variant
      '2f1c0b7e5d4a4c3b9a210e8f7d6c5b4a0000',
      ' 2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a',
      '2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a\n',
    ])
      expect(uuidValido(malo), malo).toBe(false);
  });
});

describe('números', () => {
  it('agrupan como en México', () => {
    expect(numeroEsMx(1234567)).toBe('1,234,567');
    expect(numeroEsMx(1000)).toBe('1,000');
  });

  it('cuentan con el singular para uno', () => {
    expect([0, 1, 2, 1250].map((n) => cantidadEsMx(n, 'sesión', 'sesiones'))).toEqual([
      '0 sesiones', '1 sesión', '2 sesiones', '1,250 sesiones',
    ]);
  });
});

describe('eventos de ventana', () => {
  it('cada oyente recibe el detalle hasta que se quita', () => {
    const a = vi.fn();
    const b = vi.fn();
    const quitarA = eventoEscuchar(EVENTO_COMANDO_EQUIPO, a);
    const quitarB = eventoEscuchar(EVENTO_COMANDO_EQUIPO, b);
    eventoEmitir(EVENTO_COMANDO_EQUIPO, 'next');
    quitarA();
    eventoEmitir(EVENTO_COMANDO_EQUIPO, 'volume:20');
    quitarB();
    eventoEmitir(EVENTO_COMANDO_EQUIPO, 'play_pause');
    expect(a.mock.calls).toEqual([['next']]);
    expect(b.mock.calls).toEqual([['next'], ['volume:20']]);
  });
});

describe('EnlaceExterno', () => {
  it('dentro del programa abre la dirección con el escritorio; un fallo se ignora', async () => {
    shellFalso.fallar('plugin:opener|open_url', 'sin navegador');
    render(<EnlaceExterno url="https://commons.wikimedia.org/x">Créditos</EnlaceExterno>);
    const a = screen.getByRole('link', { name: 'Créditos' });
    expect(a).toHaveAttribute('rel', 'noopener noreferrer');
    expect(a).toHaveAttribute('target', '_blank');
    const seguido = fireEvent.click(a);
    expect(seguido).toBe(false);
    expect(shellFalso.llamadasDe('plugin:opener|open_url')[0].args).toEqual({ url: 'https://commons.wikimedia.org/x' });
    await shellFalso.esperar();
  });
});

function Prueba({ alCerrar }: { alCerrar?: () => void }) {
  const [abierto, setAbierto] = useState(false);
  const cerrar = () => {
    setAbierto(false);
    alCerrar?.();
  };
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, cerrar);
  return (
    <>
      <button onClick={() => setAbierto(true)}>Abrir</button>
      {abierto && (
        <div data-testid="fondo" {...propsFondo}>
          <div role="dialog" ref={refPanel}>
            <button>Primero</button>
            <button>Último</button>
          </div>
        </div>
      )}
    </>
  );
}

describe('usarDialogo', () => {
  it('atrapa el foco, cierra con Escape antes que nadie y devuelve el foco', async () => {
    const u = userEvent.setup();
    const otros = vi.fn();
    window.addEventListener('keydown', otros);
    try {
      render(<Prueba />);
      await u.click(screen.getByRole('button', { name: 'Abrir' }));
      expect(screen.getByRole('button', { name: 'Primero' })).toHaveFocus();
      await u.tab();
      expect(screen.getByRole('button', { name: 'Último' })).toHaveFocus();
      await u.tab();
      expect(screen.getByRole('button', { name: 'Primero' })).toHaveFocus();
      await u.tab({ shift: true });
      expect(screen.getByRole('button', { name: 'Último' })).toHaveFocus();
      otros.mockClear();
      await u.keyboard('{Escape}');
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(otros).not.toHaveBeenCalled();
      expect(screen.getByRole('button', { name: 'Abrir' })).toHaveFocus();
    } finally {
      window.removeEventListener('keydown', otros);
    }
  });

  it('cierra con un clic en el fondo pero no con uno dentro del panel', async () => {
    const u = userEvent.setup();
    const cerrado = vi.fn();
    render(<Prueba alCerrar={cerrado} />);
    await u.click(screen.getByRole('button', { name: 'Abrir' }));
    await u.click(screen.getByRole('button', { name: 'Primero' }));
    expect(cerrado).not.toHaveBeenCalled();
    await u.click(screen.getByTestId('fondo'));
    expect(cerrado).toHaveBeenCalledTimes(1);
  });
  it('atiende una tecla pulsada en cuanto aparece el panel', async () => {
    // Opened by an answer of the back end (not by a key), as the jukebox's confirmations are.
    const global = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const antes = global.IS_REACT_ACT_ENVIRONMENT;
    global.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      const cerrado = vi.fn();
      function Tardio({ abierto }: { abierto: boolean }) {
        const { refPanel } = usarDialogo<HTMLDivElement>(abierto, cerrado);
        return abierto ? (
          <div role="dialog" ref={refPanel}>
            <button>Uno</button>
          </div>
        ) : null;
      }
      const contenedor = document.body.appendChild(document.createElement('div'));
      const raiz = createRoot(contenedor);
      const visto = new Promise<void>((resolver) => {
        const observador = new MutationObserver(() => {
          if (!contenedor.querySelector('[role=dialog]')) return;
          observador.disconnect();
          window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
          resolver();
        });
        observador.observe(contenedor, { childList: true, subtree: true });
      });
      setTimeout(() => raiz.render(<Tardio abierto />), 0);
      await visto;
      expect(cerrado).toHaveBeenCalledTimes(1);
      raiz.unmount();
      contenedor.remove();
    } finally {
      global.IS_REACT_ACT_ENVIRONMENT = antes;
    }
  });
});

describe('el foco al cerrar un diálogo sobre la rockola', () => {
  // A jukebox (a base of the focus) with a header button and a search field, and a settings
  // screen beside it; each opens the same dialog.
  function Pantallas({ rockolaOculta = false }: { rockolaOculta?: boolean }) {
    const [abierto, setAbierto] = useState(false);
    const { refPanel } = usarDialogo<HTMLDivElement>(abierto, () => setAbierto(false));
    const abrir = () => setAbierto(true);
    return (
      <>
        <section aria-label="Rockola" tabIndex={-1} data-enfoque-base="" hidden={rockolaOculta}>
          <button onClick={abrir}>Wi-Fi</button>
          <div role="searchbox" aria-label="Buscar" tabIndex={0} onKeyDown={(e) => e.key === 'b' && abrir()} />
        </section>
        <main aria-label="Ajustes">
          <button onClick={abrir}>Del ajuste</button>
        </main>
        {abierto && (
          <div role="dialog" ref={refPanel}>
            <button>Cerrar</button>
          </div>
        )}
      </>
    );
  }

  it.each([
    ['del botón de la rockola, a la rockola', 'Wi-Fi', 'region', 'Rockola'],
    ['del botón de otra pantalla, al botón', 'Del ajuste', 'button', 'Del ajuste'],
  ] as const)('%s', async (_caso, boton, rol, destino) => {
    const u = userEvent.setup();
    render(<Pantallas />);
    await u.click(screen.getByRole('button', { name: boton }));
    expect(screen.getByRole('button', { name: 'Cerrar' })).toHaveFocus();
    await u.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole(rol, { name: destino })).toHaveFocus();
  });

  it('un campo de texto de la rockola recupera el foco', async () => {
    const u = userEvent.setup();
    render(<Pantallas />);
    screen.getByRole('searchbox').focus();
    await u.keyboard('b');
    await u.keyboard('{Escape}');
    expect(screen.getByRole('searchbox')).toHaveFocus();
  });

  it('sin foco en nada, va a la rockola si se ve, y a nada si está oculta', () => {
    const { rerender } = render(<Pantallas />);
    for (const oculta of [false, true]) {
      rerender(<Pantallas rockolaOculta={oculta} />);
      (document.activeElement as HTMLElement | null)?.blur();
      fireEvent.click(screen.getByRole('button', { name: 'Del ajuste' }));
      (document.activeElement as HTMLElement | null)?.blur();
      fireEvent.keyDown(window, { key: 'Escape' });
      expect(document.activeElement).toBe(oculta ? document.body : screen.getByLabelText('Rockola'));
    }
  });
});
