import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from './predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import { EVENTO_ABRIR_PERMISOS, EVENTO_EQUIPO_ESTADO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { guardarUbicacion, ubicacionGuardada } from '../equipo/ubicacion';
import { horaUltimoLatido, TarjetaEquipo } from './TarjetaEquipo';

const SIN_PROVEEDOR =
  'La ubicación debe estar disponible y autorizada en el sistema. Este equipo no ofrece un proveedor de ubicación compatible.';

beforeEach(() => {
  shellFalso.reiniciar();
  guardarUbicacion(null);
});

const ajustes = (cambios: Partial<Ajustes> = {}): Ajustes => ({ ...ajustesPredeterminados(), ...cambios });

describe('identidad', () => {
  it('antes de la primera respuesta, y luego con el estado y sus eventos', async () => {
    const estados = shellFalso.retener('equipo_estado');
    render(<TarjetaEquipo ajustes={ajustes()} onGuardar={() => Promise.resolve()} />);
    const bloque = document.querySelector('.equipo-identidad')!;
    expect(bloque).toHaveTextContent('RukCantarel');
    expect(bloque).toHaveTextContent('Esperando vinculación con Ondal');
    expect(bloque).toHaveTextContent('Preparando identificador…');
    expect(bloque).toHaveTextContent('Último latido pendiente');

    await act(() => estados[0].resolver({ id: 'eq-9', nombre: 'Barra', so: 'linux', tipoId: 'instalacion', registrado: false }));
    expect(bloque).toHaveTextContent('eq-9');
    expect(bloque).toHaveTextContent('LINUX · Identificador persistente de instalación · Último latido pendiente');

    act(() =>
      eventoEmitir(EVENTO_EQUIPO_ESTADO, {
        id: 'eq-9', nombre: 'Barra', so: 'linux', tipoId: 'hardware', registrado: true, ultimoLatido: '2026-03-01T18:05:09Z',
      }),
    );
    expect(bloque).toHaveTextContent('Equipo vinculado');
    expect(bloque).toHaveTextContent('Identificador estable del dispositivo');
    expect(bloque).toHaveTextContent(`Último latido ${new Date('2026-03-01T18:05:09Z').toLocaleTimeString('es-MX')}`);
  });

  it.each([
    [undefined, 'pendiente'],
    ['', 'pendiente'],
    ['ayer', 'pendiente'],
    [1700000000, 'pendiente'],
  ])('ultimoLatido %s se lee %s', (valor, texto) => expect(horaUltimoLatido(valor)).toBe(texto));
});

describe('ubicación', () => {
  it('encenderla sin proveedor muestra el texto de la plataforma, no guarda nada y el interruptor queda apagado', async () => {
    shellFalso.fallar('equipo_ubicacion', SIN_PROVEEDOR);
    shellFalso.responder('equipo_estado', {});
    const onGuardar = vi.fn(() => Promise.resolve());
    render(<TarjetaEquipo ajustes={ajustes()} onGuardar={onGuardar} />);
    const interruptor = screen.getByRole('switch', { name: 'Compartir ubicación del dispositivo' });
    fireEvent.click(interruptor);
    expect(await screen.findByRole('alert')).toHaveTextContent(SIN_PROVEEDOR);
    expect(interruptor).not.toBeChecked();
    expect(interruptor).not.toHaveAttribute('aria-disabled');
    expect(onGuardar).not.toHaveBeenCalled();

    // Off again (it already was): saves false and forgets the stored fix.
    guardarUbicacion({ latitud: 1, longitud: 2, precision: 3, fuente: 'x' });
    const { unmount } = render(<TarjetaEquipo ajustes={ajustes({ compartirUbicacion: true })} onGuardar={onGuardar} />);
    fireEvent.click(screen.getAllByRole('switch')[1]);
    await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ compartirUbicacion: false }));
    expect(ubicacionGuardada()).toEqual({ ubicacion: null, hora: 0 });
    unmount();
  });

  it('un punto obtenido se muestra, se guarda y enciende el ajuste', async () => {
    shellFalso.responder('equipo_ubicacion', { latitud: 19.4326077, longitud: -99.133208, precision: 18.6, fuente: 'gps' });
    shellFalso.responder('equipo_estado', {});
    const onGuardar = vi.fn(() => Promise.resolve());
    render(<TarjetaEquipo ajustes={ajustes()} onGuardar={onGuardar} />);
    fireEvent.click(screen.getByRole('switch'));
    await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ compartirUbicacion: true }));
    const punto = document.querySelector('.equipo-ubicacion')!;
    expect(punto).toHaveTextContent('19.432608, -99.133208');
    expect(punto).toHaveTextContent('Precisión aproximada: 19 m · gps');
    expect(ubicacionGuardada().ubicacion).toMatchObject({ fuente: 'gps' });
  });
});

it('"Revisar permisos" abre el diálogo de permisos', async () => {
  shellFalso.responder('equipo_estado', { id: 'eq-1' });
  const abrir = vi.fn();
  const quitar = eventoEscuchar(EVENTO_ABRIR_PERMISOS, abrir);
  render(<TarjetaEquipo ajustes={ajustes()} onGuardar={() => Promise.resolve()} />);
  await screen.findByText('eq-1');
  fireEvent.click(screen.getByRole('button', { name: 'Revisar permisos' }));
  quitar();
  expect(abrir).toHaveBeenCalledTimes(1);
});
