import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { TarjetaEcualizador } from './TarjetaEcualizador';
import { EVENTO_ECUALIZADOR, eventoEscuchar } from '../comun/eventos';

const guardado = () => JSON.parse(localStorage.getItem('ruk-eq') ?? 'null');
const preset = (nombre: string) => screen.getByRole('button', { name: nombre });

beforeEach(() => localStorage.clear());

describe('TarjetaEcualizador', () => {
  it('un ajuste predefinido se marca; mover una banda lo vuelve personalizado y regresar lo marca otra vez', async () => {
    const avisos: unknown[] = [];
    const quitar = eventoEscuchar(EVENTO_ECUALIZADOR, (a) => avisos.push(a));
    render(<TarjetaEcualizador />);
    expect(preset('Plano')).toHaveAttribute('aria-pressed', 'true');
    expect(screen.queryByText('Ajuste personalizado.')).toBeNull();

    await userEvent.click(preset('Voces claras'));
    expect(preset('Voces claras')).toHaveAttribute('aria-pressed', 'true');
    expect(preset('Plano')).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByText('+4 dB')).toBeInTheDocument();
    expect(screen.getByText('-2 dB')).toBeInTheDocument();

    fireEvent.change(screen.getByRole('slider', { name: 'Medios' }), { target: { value: '5' } });
    expect(screen.getByText('Ajuste personalizado.')).toBeInTheDocument();
    expect(screen.queryAllByRole('button', { pressed: true })).toHaveLength(0);
    expect(guardado()).toEqual({ bajos: -2, medios: 5, agudos: 2, normalizar: false });

    fireEvent.change(screen.getByRole('slider', { name: 'Medios' }), { target: { value: '4' } });
    expect(preset('Voces claras')).toHaveAttribute('aria-pressed', 'true');
    expect(screen.queryByText('Ajuste personalizado.')).toBeNull();

    await userEvent.click(screen.getByRole('switch', { name: 'Normalizar volumen entre canciones' }));
    expect(guardado()).toEqual({ bajos: -2, medios: 4, agudos: 2, normalizar: true });
    quitar();
    expect(avisos.at(-1)).toEqual(guardado());
    expect(avisos).toHaveLength(4);
  });

  it('muestra lo guardado, ya limpio', () => {
    localStorage.setItem('ruk-eq', JSON.stringify({ bajos: 20, medios: '3', agudos: 2.6, normalizar: true }));
    render(<TarjetaEcualizador />);
    expect(screen.getByRole('slider', { name: 'Graves' })).toHaveValue('12');
    expect(screen.getByRole('slider', { name: 'Medios' })).toHaveValue('0');
    expect(screen.getByRole('slider', { name: 'Agudos' })).toHaveAttribute('aria-valuetext', '+3 dB');
    expect(screen.getByRole('switch', { name: 'Normalizar volumen entre canciones' })).toBeChecked();
    expect(screen.getByText('Ajuste personalizado.')).toBeInTheDocument();
  });
});
