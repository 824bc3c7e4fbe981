import { act, render, waitFor } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { PropsPantallaEntrar } from '../sesion/PantallaEntrar';
import { olvidarBaseMedios } from '../reproductor/medios';
import { VistaRaiz } from './VistaRaiz';

// The login screen is replaced by a probe that hands its operations to the test.
const entrar: { props: PropsPantallaEntrar | null } = { props: null };
vi.mock('../sesion/PantallaEntrar', () => ({
  PantallaEntrar: (props: PropsPantallaEntrar) => {
    entrar.props = props;
    return <p>entrar</p>;
  },
}));

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  entrar.props = null;
  shellFalso.responder('ajustes_leer', { ...ajustesPredeterminados(), servidor: 'https://viejo.mx', usuario: 'antes' });
  shellFalso.responder('stream_base', 'http://127.0.0.1:1/t');
  shellFalso.responder('ajustes_guardar', ({ ajustes }: Record<string, unknown>) => ajustes);
});

describe('operación de entrar', () => {
  it('con otro servidor primero lo guarda sin cuenta, luego entra y guarda la sesión', async () => {
    shellFalso.responder('ondal_entrar', { token: 'tok', perfil: { usuario: 'bar1', nombre: 'Bar Uno', rol: 'bar', creditos: 40 } });
    render(<VistaRaiz />);
    await waitFor(() => expect(entrar.props).not.toBeNull());
    expect(entrar.props!.servidor).toBe('https://viejo.mx');
    await act(() => entrar.props!.onEntrar('https://nuevo.mx', 'bar1', 'secreta'));
    const orden = shellFalso.llamadas.map((l) => l.cmd).filter((c) => c === 'ajustes_guardar' || c === 'ondal_entrar');
    expect(orden).toEqual(['ajustes_guardar', 'ondal_entrar', 'ajustes_guardar']);
    const [primero, segundo] = shellFalso.llamadasDe('ajustes_guardar').map((l) => l.args.ajustes as Ajustes);
    expect(primero).toMatchObject({ servidor: 'https://nuevo.mx', token: '', usuario: '', nombre: '', rol: '' });
    expect(shellFalso.llamadasDe('ondal_entrar')[0].args).toEqual({ usuario: 'bar1', clave: 'secreta' });
    expect(segundo).toMatchObject({ servidor: 'https://nuevo.mx', token: 'tok', usuario: 'bar1', nombre: 'Bar Uno', rol: 'bar', fuente: 'servidor' });
  });

  it('un rechazo del servidor llega a la pantalla y no guarda la sesión', async () => {
    shellFalso.fallar('ondal_entrar', 'Usuario o contraseña incorrectos');
    render(<VistaRaiz />);
    await waitFor(() => expect(entrar.props).not.toBeNull());
    await expect(entrar.props!.onEntrar('https://viejo.mx', 'x', 'y')).rejects.toBe('Usuario o contraseña incorrectos');
    expect(shellFalso.llamadasDe('ajustes_guardar')).toHaveLength(0);
  });
});

// Coins the window kept while the page was away, and the page came back to the login screen:
// without an account they cannot count, so whoever is at the machine reads it, and the window
// lets them go.
it('las monedas que guardó la ventana se dicen sin cuenta en la pantalla de entrar', async () => {
  shellFalso.responder('monedas_guardadas', [{ canal: 1, solicitud: 'primera', llegada: 0 }]);
  shellFalso.responder('moneda_guardada_atendida', null);
  render(<VistaRaiz />);
  await waitFor(() => expect(document.querySelector('.aviso-moneda-encargado')).toHaveTextContent('Conecta una cuenta Ondal para registrar monedas.'));
  await waitFor(() => expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args)).toEqual([{ solicitud: 'primera' }]));
  expect(entrar.props).not.toBeNull();
  expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(0);
});
