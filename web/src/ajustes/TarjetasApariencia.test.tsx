import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState, type ReactNode } from 'react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesDe, guardarDevuelve, montarCentro } from '../pruebas/arnesAjustes';
import { TarjetaFondo } from './TarjetaFondo';
import { TarjetaSkins } from './TarjetaSkins';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  shellFalso.reiniciar();
  guardarDevuelve();
});

// Saves held until the test lets the first one go.
let guardados: AjustesParciales[] = [];
let soltarGuardado: () => void = () => {};
const guardar = (p: AjustesParciales) => {
  guardados.push(p);
  return new Promise<void>((r) => {
    soltarGuardado = r;
  });
};
beforeEach(() => {
  guardados = [];
});

const presionado = (nombre: string) => screen.getByRole('button', { name: nombre }).getAttribute('aria-pressed');

describe('skins', () => {
  it('no muestra el cambio antes de que el guardado termine; un fallo deja el skin guardado', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    montarCentro();
    await userEvent.click(screen.getByRole('button', { name: /^Skins/ }));
    await userEvent.click(screen.getByRole('button', { name: 'Clasic Brindex' }));
    expect(presionado('Sotaval')).toBe('true');
    expect(presionado('Clasic Brindex')).toBe('false');
    expect(screen.getByText('Guardando diseño…')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Clasic Quelmar' })).toHaveAttribute('aria-disabled', 'true');

    await act(() => pendientes[0].rechazar('permiso denegado'));
    expect(presionado('Sotaval')).toBe('true');
    expect(screen.getByText('permiso denegado', { selector: '.aj-mensaje.error' })).toBeInTheDocument();
    expect(document.getElementById('aj-estado-guardado')).toHaveTextContent('Error al guardar');

    await userEvent.click(screen.getByRole('button', { name: 'Clasic Quelmar' }));
    await act(() => pendientes[1].resolver(pendientes[1].args.ajustes));
    expect(presionado('Clasic Quelmar')).toBe('true');
    expect(screen.getByText(/Skin activo: Clasic Quelmar\./)).toBeInTheDocument();
  });

  it('un skin desconocido se muestra como Sotaval y pulsar el activo no guarda', async () => {
    const onGuardar = vi.fn(async (_p: AjustesParciales) => {});
    render(<TarjetaSkins ajustes={ajustesDe({ skin: 'morado' })} onGuardar={onGuardar} onFondo={() => {}} />);
    expect(presionado('Sotaval')).toBe('true');
    expect(screen.getByText(/Skin activo: Sotaval\./)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Sotaval' }));
    expect(onGuardar).not.toHaveBeenCalled();
  });
});

type Guardar = (p: AjustesParciales) => Promise<void>;

// A card under a parent that takes every save as the new record, as the screen does.
function ConPadre({ inicial, onGuardar, tarjeta }: { inicial: Ajustes; onGuardar: Guardar; tarjeta: (a: Ajustes, g: Guardar) => ReactNode }) {
  const [ajustes, setAjustes] = useState(inicial);
  return tarjeta(ajustes, async (p) => {
    await onGuardar(p);
    setAjustes((a) => ({ ...a, ...p }));
  });
}

function FondoConPadre({ inicial, onGuardar }: { inicial: Ajustes; onGuardar: Guardar }) {
  return <ConPadre inicial={inicial} onGuardar={onGuardar} tarjeta={(a, g) => <TarjetaFondo ajustes={a} onGuardar={g} />} />;
}

describe('fondo', () => {
  it('vacío marca Azul original; una imagen propia no marca ninguno y muestra la píldora', () => {
    const { rerender } = render(<TarjetaFondo ajustes={ajustesDe({ fondo: '' })} onGuardar={async () => {}} />);
    expect(presionado('Azul original')).toBe('true');
    expect(screen.queryByText('Fondo personalizado activo')).toBeNull();
    expect(screen.getByRole('combobox', { name: 'Ajuste del fondo' })).toHaveValue('cover');
    rerender(<TarjetaFondo ajustes={ajustesDe({ fondo: '/datos/fondos/abc.png' })} onGuardar={async () => {}} />);
    expect(screen.queryAllByRole('button', { pressed: true })).toHaveLength(0);
    expect(screen.getByText('Fondo personalizado activo')).toBeInTheDocument();
  });

  it('importa con fondo_importar y guarda la ruta guardada; un fallo del import no guarda', async () => {
    shellFalso.responder('plugin:dialog|open', '/home/bar/foto.jpg');
    shellFalso.responder('fondo_importar', '/datos/fondos/0123456789abcdef.jpg');
    const onGuardar = vi.fn(async (_p: AjustesParciales) => {});
    render(<FondoConPadre inicial={ajustesDe()} onGuardar={onGuardar} />);
    await userEvent.click(screen.getByRole('button', { name: 'Cargar imagen de fondo' }));
    await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ fondo: '/datos/fondos/0123456789abcdef.jpg' }));
    expect(shellFalso.llamadasDe('plugin:dialog|open')[0].args.options).toEqual({
      multiple: false,
      title: 'Cambiar fondo de la cantarel',
      filters: [{ name: 'Imagen', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] }],
    });
    expect(await screen.findByText('Fondo personalizado activo')).toBeInTheDocument();

    shellFalso.fallar('fondo_importar', 'La imagen supera 12 MB');
    await userEvent.click(screen.getByRole('button', { name: 'Cargar imagen de fondo' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('La imagen supera 12 MB');
    expect(onGuardar).toHaveBeenCalledTimes(1);
  });

  it('elegir un fondo incluido no lo marca hasta que se guarda', async () => {
    let soltar: () => void = () => {};
    const onGuardar = vi.fn(
      () =>
        new Promise<void>((r) => {
          soltar = r;
        }),
    );
    render(<FondoConPadre inicial={ajustesDe()} onGuardar={onGuardar} />);
    await userEvent.click(screen.getByRole('button', { name: /Rosa neón/ }));
    expect(screen.getByRole('button', { name: /Rosa neón/ })).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByRole('button', { name: /Azul original/ })).toHaveAttribute('aria-disabled', 'true');
    await act(async () => soltar());
    expect(screen.getByRole('button', { name: /Rosa neón/ })).toHaveAttribute('aria-pressed', 'true');
  });
});

// A tile chosen with the keys keeps the focus while its save runs, says it is busy and takes no
// second press, nor does any other tile; after the save the focus is still on it. Disabled
// meanwhile, it dropped the focus to the page's body, where the arrows reached nothing.
describe('el foco de una tarjeta que se guarda', () => {
  it.each([
    {
      tarjeta: 'skins',
      montar: () => render(<ConPadre inicial={ajustesDe()} onGuardar={guardar} tarjeta={(a, g) => <TarjetaSkins ajustes={a} onGuardar={g} onFondo={() => {}} />} />),
      elegida: 'Clasic Brindex',
      otra: 'Clasic Quelmar',
    },
    {
      tarjeta: 'fondos',
      montar: () => render(<FondoConPadre inicial={ajustesDe()} onGuardar={guardar} />),
      elegida: 'Rosa neón',
      otra: 'Azul original',
    },
  ])('$tarjeta', async ({ montar, elegida, otra }) => {
    montar();
    const boton = screen.getByRole('button', { name: new RegExp(elegida) });
    boton.focus();
    await userEvent.keyboard('{Enter}');
    expect(guardados).toHaveLength(1);
    expect(boton).toHaveFocus();
    expect(boton).not.toBeDisabled();
    expect(boton).toHaveAttribute('aria-busy', 'true');
    expect(boton).toHaveAttribute('aria-disabled', 'true');
    await userEvent.keyboard('{Enter}');
    await userEvent.click(screen.getByRole('button', { name: new RegExp(otra) }));
    boton.focus();
    expect(guardados).toHaveLength(1);

    await act(async () => soltarGuardado());
    expect(boton).toHaveAttribute('aria-pressed', 'true');
    expect(boton).toHaveFocus();
    expect(boton).not.toHaveAttribute('aria-busy');
    expect(boton).not.toHaveAttribute('aria-disabled');
  });
});

describe('iluminación y movimiento', () => {
  it('el tema se muestra al instante y vuelve al guardado si falla', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    montarCentro();
    await userEvent.click(screen.getByRole('button', { name: /^Apariencia/ }));
    await userEvent.click(screen.getByRole('button', { name: /Noche/ }));
    expect(screen.getByRole('button', { name: /Noche/ })).toHaveAttribute('aria-pressed', 'true');
    await act(() => pendientes[0].rechazar('no se pudo escribir'));
    expect(screen.getByRole('button', { name: /Noche/ })).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByRole('button', { name: /Original/ })).toHaveAttribute('aria-pressed', 'true');
  });
});
