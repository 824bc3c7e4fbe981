import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { tecladoPredeterminado } from '../teclado/teclas';
import { DESARROLLADOR_INCLUIDO } from './contacto';
import { BotonInformacion, URL_CREDITOS_PORTADAS } from './BotonInformacion';

const perfil = (desarrollador: unknown) => ({ perfil: { usuario: 'bar', desarrollador }, comando: null });

function montar() {
  render(
    <>
      <button type="button">antes</button>
      <BotonInformacion teclado={tecladoPredeterminado()} />
    </>,
  );
  screen.getByRole('button', { name: 'antes' }).focus();
}

const abrir = () => userEvent.click(screen.getByRole('button', { name: 'Información del desarrollador' }));

beforeEach(() => shellFalso.reiniciar());

describe('diálogo de información', () => {
  it('sin cuenta: el nombre incluido, sin descripción ni contactos, y "Cantarel digital" sin versión', async () => {
    montar();
    await abrir();
    const dialogo = screen.getByRole('dialog', { name: 'Sobre RukCantarel' });
    expect(within(dialogo).getByText(DESARROLLADOR_INCLUIDO.nombre!)).toHaveClass('info-nombre');
    expect(within(dialogo).getByText('Cantarel digital')).toBeInTheDocument();
    expect(dialogo.querySelector('.info-contacto')).toBeNull();
    expect(dialogo.querySelector('.info-dev p')).toBeNull();
    expect(within(dialogo).getByRole('link', { name: 'Ver créditos' })).toHaveAttribute('href', URL_CREDITOS_PORTADAS);
    expect(within(dialogo).getByRole('button', { name: 'Cerrar información' })).toHaveFocus();
  });

  it('los datos del servidor y la versión; un enlace va al abridor del escritorio', async () => {
    shellFalso.responder('plugin:app|version', '1.2.1');
    shellFalso.responder('plugin:opener|open_url', null);
    shellFalso.responder('ondal_estado', perfil({ descripcion: 'Rockolas', whatsapp: '525512345678', correo: 'a@b.mx?cc=x' }));
    montar();
    await abrir();
    const dialogo = screen.getByRole('dialog');
    expect(await within(dialogo).findByText('Versión 1.2.1')).toBeInTheDocument();
    expect(await within(dialogo).findByText('Rockolas')).toBeInTheDocument();
    expect(within(dialogo).getByText(DESARROLLADOR_INCLUIDO.nombre!)).toBeInTheDocument();
    // The address that would add a recipient is shown, not linked.
    expect(within(dialogo).getByText('a@b.mx?cc=x').tagName).toBe('STRONG');
    await userEvent.click(within(dialogo).getByRole('link', { name: '+525512345678' }));
    expect(shellFalso.llamadasDe('plugin:opener|open_url').map((l) => l.args)).toEqual([{ url: 'https://wa.me/525512345678' }]);
  });

  it('cada apertura parte de lo incluido: un miembro que el servidor quitó desaparece', async () => {
    shellFalso.responder('ondal_estado', perfil({ nombre: 'Ondal', telefono: '555' }));
    montar();
    await abrir();
    expect(await screen.findByText('Ondal')).toBeInTheDocument();
    expect(screen.getByText('555')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar' }));
    shellFalso.responder('ondal_estado', perfil({ correo: 'c@d.mx' }));
    await abrir();
    expect(await screen.findByText('c@d.mx')).toBeInTheDocument();
    expect(screen.queryByText('555')).toBeNull();
    expect(screen.getByText(DESARROLLADOR_INCLUIDO.nombre!)).toBeInTheDocument();
    // A failed read keeps what was shown.
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar' }));
    shellFalso.fallar('ondal_estado', 'Primero conecta tu cuenta del servidor en Ajustes.');
    await abrir();
    await act(() => shellFalso.esperar());
    expect(screen.getByText('c@d.mx')).toBeInTheDocument();
  });

  it('Escape cierra sin llegar a la rockola y el foco vuelve; una respuesta tardía se descarta', async () => {
    const estado = shellFalso.retener('ondal_estado');
    const rockola = vi.fn();
    window.addEventListener('keydown', rockola);
    montar();
    await abrir();
    expect(screen.getByRole('button', { name: 'Cerrar información' })).toHaveFocus();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape', code: 'Escape' });
    window.removeEventListener('keydown', rockola);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(rockola).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Información del desarrollador' })).toHaveFocus();
    await estado[0].resolver(perfil({ telefono: '999' }));
    await abrir();
    expect(screen.queryByText('999')).toBeNull();
  });

  it('un clic en el fondo cierra; dentro de la caja no', async () => {
    montar();
    await abrir();
    await userEvent.click(screen.getByText('Desarrollado por'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await userEvent.click(document.querySelector('.op-fondo')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
