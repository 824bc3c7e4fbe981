import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { PantallaCarga } from './PantallaCarga';

describe('PantallaCarga', () => {
  it('muestra la fase, el texto de progreso y el porcentaje cuando hay total', () => {
    render(<PantallaCarga progreso={{ fase: 'Buscando tu música', actual: 340, total: 1000, unidad: 'archivos' }} />);
    const capa = screen.getByRole('status');
    expect(capa).toHaveClass('carga-inicio');
    expect(capa).toHaveAttribute('aria-live', 'polite');
    expect(screen.getByRole('heading')).toHaveTextContent('Preparando tu cantarel');
    expect(screen.getByText('340 de 1,000 archivos')).toBeInTheDocument();
    expect(screen.getByText('34%')).toBeInTheDocument();
    const barra = screen.getByRole('progressbar', { name: 'Buscando tu música' });
    expect(barra).toHaveAttribute('aria-valuenow', '340');
    expect(barra).toHaveAttribute('aria-valuemax', '1000');
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('Cargando tu música y tus preferencias')).toBeInTheDocument();
  });

  it('sin total la barra es indeterminada y no hay porcentaje', () => {
    render(<PantallaCarga progreso={{ fase: 'Leyendo tus ajustes', actual: 0, total: null, unidad: '' }} />);
    expect(screen.getByText('Preparando…')).toBeInTheDocument();
    expect(screen.queryByText(/%$/)).toBeNull();
    expect(screen.getByRole('progressbar')).not.toHaveAttribute('aria-valuenow');
  });

  it('con error muestra el fallo y Reintentar llama al reintento', async () => {
    const reintentar = vi.fn();
    render(
      <PantallaCarga
        progreso={{ fase: 'Preparando el reproductor', actual: 1, total: 2, unidad: '' }}
        error="no se pudo abrir el puerto"
        onReintentar={reintentar}
      />,
    );
    expect(screen.getByRole('heading')).toHaveTextContent('No se pudo iniciar');
    expect(screen.getByText('no se pudo abrir el puerto')).toHaveClass('carga-fase');
    expect(screen.getByText('Puedes volver a intentarlo')).toBeInTheDocument();
    expect(screen.queryByText('50%')).toBeNull();
    expect(screen.getByRole('progressbar')).toHaveClass('fallo');
    expect(screen.getByText('Revisa la conexión y vuelve a intentar.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(reintentar).toHaveBeenCalledTimes(1);
  });

  // The window keeps the coins while the start failed; the guest reads what it says of them.
  it.each([
    ['', null],
    ['3 monedas guardadas: se contarán en cuanto la rockola esté lista.', '3 monedas guardadas: se contarán en cuanto la rockola esté lista.'],
  ])('con el aviso de la ventana «%s»', async (aviso, texto) => {
    shellFalso.reiniciar();
    shellFalso.responder('monedas_guardadas_aviso', aviso);
    render(<PantallaCarga progreso={{ fase: 'x', actual: 0, total: null, unidad: '' }} error="sin puerto" />);
    await waitFor(() => expect(shellFalso.llamadasDe('monedas_guardadas_aviso').length).toBeGreaterThan(0));
    if (texto) expect(await screen.findByText(texto)).toHaveClass('monedas-guardadas');
    else expect(screen.queryByText(/guardada/)).toBeNull();
  });

  it('el porcentaje no pasa de 100', () => {
    render(<PantallaCarga progreso={{ fase: 'x', actual: 30, total: 20, unidad: 'canciones' }} />);
    expect(screen.getByText('100%')).toBeInTheDocument();
  });
});
