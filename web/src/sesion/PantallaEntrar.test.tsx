import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { SERVIDOR_PREDETERMINADO } from '../comun/servidorCuenta';
import { PantallaEntrar } from './PantallaEntrar';

const DIRECCION_MALA = 'La dirección del servidor no es válida (usa https://…).';

function montar(servidor = 'https://ondal.example', onEntrar = vi.fn(() => Promise.resolve())) {
  const onLocal = vi.fn();
  render(<PantallaEntrar servidor={servidor} onEntrar={onEntrar} onLocal={onLocal} />);
  return { onEntrar, onLocal };
}

const campo = (nombre: string) => screen.getByLabelText(nombre) as HTMLInputElement;

async function llenar(usuario: string, clave: string, servidor?: string) {
  if (usuario) await userEvent.type(campo('Usuario'), usuario);
  if (clave) await userEvent.type(campo('Contraseña'), clave);
  if (servidor !== undefined) {
    const opciones = campo('Servidor').closest('details') as HTMLDetailsElement;
    if (!opciones.open) await userEvent.click(screen.getByText('Opciones avanzadas'));
    await userEvent.clear(campo('Servidor'));
    if (servidor) await userEvent.type(campo('Servidor'), servidor);
  }
}

const entrar = () => userEvent.click(screen.getByRole('button', { name: 'Entrar' }));

beforeEach(() => {
  shellFalso.reiniciar();
  shellFalso.responder('plugin:app|version', '1.2.1');
});

describe('pantalla de entrar', () => {
  it('toma el foco en el usuario y muestra la versión al pie', async () => {
    montar('');
    expect(campo('Usuario')).toHaveFocus();
    expect(campo('Servidor').value).toBe(SERVIDOR_PREDETERMINADO);
    expect(await screen.findByText(/Pídela al administrador de tu cantarel\. · v1\.2\.1$/)).toBeInTheDocument();
  });

  it.each([
    ['  HTTPS://Ondal.Example:443/Api//  ', 'https://ondal.example/Api'],
    ['http://127.0.0.1:8765/', 'http://127.0.0.1:8765'],
    ['http://Bar.Local:80', 'http://bar.local'],
  ])('la dirección %j se usa como %j', async (texto, usada) => {
    const { onEntrar } = montar();
    await llenar('  ana  ', ' c l a ', texto);
    await entrar();
    expect(onEntrar).toHaveBeenCalledWith(usada, 'ana', ' c l a ');
  });

  it.each([
    'ftp://ondal.example',
    'https://ondal.example/?x=1',
    'https://ondal.example?',
    'https://ondal.example#ancla',
    'https://ana:clave@ondal.example',
    'ondal.example',
    '',
  ])('la dirección %j se rechaza antes de pedir nada y abre las opciones avanzadas', async (texto) => {
    const { onEntrar } = montar();
    await llenar('ana', 'clave', texto);
    await userEvent.click(screen.getByText('Opciones avanzadas'));
    expect((campo('Servidor').closest('details') as HTMLDetailsElement).open).toBe(false);
    await entrar();
    expect(screen.getByRole('alert')).toHaveTextContent(DIRECCION_MALA);
    expect(onEntrar).not.toHaveBeenCalled();
    expect((campo('Servidor').closest('details') as HTMLDetailsElement).open).toBe(true);
  });

  it.each([
    ['', 'clave'],
    ['   ', 'clave'],
    ['ana', ''],
  ])('usuario %j y contraseña %j: pide ambos', async (usuario, clave) => {
    const { onEntrar } = montar();
    await llenar(usuario, clave);
    await entrar();
    expect(screen.getByRole('alert')).toHaveTextContent('Escribe tu usuario y tu contraseña.');
    expect(onEntrar).not.toHaveBeenCalled();
  });

  it.each([
    ['Usuario o contraseña incorrectos.', 'Usuario o contraseña incorrectos.'],
    [new Error('Error:   sin red'), 'sin red'],
    ['Error: ', 'No se pudo iniciar sesión.'],
    ['', 'No se pudo iniciar sesión.'],
  ])('un fallo %j se muestra como %j y sólo se borra la contraseña', async (error, texto) => {
    const { onEntrar } = montar('https://ondal.example', vi.fn(() => Promise.reject(error)));
    await llenar('ana', 'secreta', 'http://127.0.0.1:9');
    await entrar();
    expect(await screen.findByRole('alert')).toHaveTextContent(texto);
    expect(onEntrar).toHaveBeenCalledTimes(1);
    expect(campo('Contraseña').value).toBe('');
    expect(campo('Usuario').value).toBe('ana');
    expect(campo('Servidor').value).toBe('http://127.0.0.1:9');
    expect(screen.getByRole('button', { name: 'Entrar' })).not.toHaveAttribute('aria-disabled');
  });

  it('mientras entra: "Entrando…", sin segundo envío, y Enter también envía', async () => {
    let terminar!: () => void;
    const onEntrar = vi.fn(() => new Promise<void>((r) => (terminar = r)));
    montar('https://ondal.example', onEntrar);
    await llenar('ana', 'clave{Enter}');
    expect(onEntrar).toHaveBeenCalledTimes(1);
    const boton = screen.getByRole('button', { name: 'Entrando…' });
    expect(boton).toHaveAttribute('aria-disabled', 'true');
    await userEvent.type(campo('Contraseña'), '{Enter}');
    expect(onEntrar).toHaveBeenCalledTimes(1);
    await act(async () => terminar());
    await waitFor(() => expect(screen.getByRole('button', { name: 'Entrar' })).not.toHaveAttribute('aria-disabled'));
  });

  it('el ojo muestra y oculta la contraseña; "Usar solo la música de este equipo" llama a la raíz', async () => {
    const { onLocal } = montar();
    expect(campo('Contraseña').type).toBe('password');
    await userEvent.click(screen.getByRole('button', { name: 'Mostrar la contraseña' }));
    expect(campo('Contraseña').type).toBe('text');
    await userEvent.click(screen.getByRole('button', { name: 'Ocultar la contraseña' }));
    expect(campo('Contraseña').type).toBe('password');
    await userEvent.click(screen.getByRole('button', { name: 'Usar solo la música de este equipo' }));
    expect(onLocal).toHaveBeenCalledTimes(1);
  });
});
