import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ajustesDe } from '../pruebas/arnesAjustes';
import { TarjetaPresentacion } from './TarjetaPresentacion';
import type { AjustesParciales } from '../tipos/ajustes';

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 20_000 });

describe('TarjetaPresentacion', () => {
  it.each([
    ['', false],
    ['2.5', false],
    ['301', false],
    ['-1', false],
    ['300', true],
    ['0', true],
    ['42', true],
  ])('precios «%s» se guarda: %s', async (texto, guarda) => {
    const onGuardar = vi.fn(async (_p: AjustesParciales) => {});
    render(<TarjetaPresentacion ajustes={ajustesDe({ precioDuracionSegundos: 7 })} onGuardar={onGuardar} />);
    const campo = screen.getByRole('spinbutton', { name: 'Tiempo de precios y saldo' });
    fireEvent.change(campo, { target: { value: texto } });
    fireEvent.blur(campo);
    if (guarda) {
      await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ precioDuracionSegundos: Number(texto) }));
      expect(await screen.findByText('Presentación guardada.')).toBeInTheDocument();
    } else {
      expect(onGuardar).not.toHaveBeenCalled();
      expect(screen.getByText('Usa un número entero de 0 a 300 segundos para los precios.')).toBeInTheDocument();
      expect(campo).toHaveValue(7);
    }
  });

  it('salir sin cambiar vuelve a guardar; el reposo admite hasta 3600; un fallo muestra su texto', async () => {
    const onGuardar = vi.fn(async (p: AjustesParciales) => {
      if (p.portadaReposoSegundos === 3600) throw 'disco lleno';
    });
    render(<TarjetaPresentacion ajustes={ajustesDe()} onGuardar={onGuardar} />);
    const reposo = screen.getByRole('spinbutton', { name: 'Tiempo de inactividad' });
    fireEvent.blur(reposo);
    await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ portadaReposoSegundos: 10 }));
    await userEvent.clear(reposo);
    await userEvent.type(reposo, '3600');
    fireEvent.blur(reposo);
    expect(await screen.findByText('disco lleno')).toBeInTheDocument();
    fireEvent.change(reposo, { target: { value: '3601' } });
    fireEvent.blur(reposo);
    expect(screen.getByText('Usa un número entero de 0 a 3600 segundos para el reposo.')).toBeInTheDocument();
  });
});
