import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Portada } from '../tipos/portadas';
import { CreditosPortada } from './CreditosPortada';

const PORTADA: Portada = {
  tipo: 'artista', titulo: 'Amparo Vidal', artista: 'Amparo Vidal', autor: 'Foto: Juana Pérez', licencia: 'CC BY-SA 4.0',
  licenciaUrl: 'https://creativecommons.org/licenses/by-sa/4.0/', pagina: 'https://commons.wikimedia.org/wiki/File:A.jpg',
  fuente: 'Wikimedia Commons', ruta: 'portadas-online/a.jpg',
};

// The credits over the jukebox's cover, as the first skin has them.
function Rockola() {
  return (
    <section aria-label="Rockola" tabIndex={-1} data-enfoque-base="">
      <CreditosPortada portada={PORTADA} />
    </section>
  );
}

describe('créditos de una portada en línea', () => {
  it('el botón los abre con autor, licencia y fuente; Escape los cierra y el foco vuelve a la rockola', async () => {
    const u = userEvent.setup();
    render(<Rockola />);
    const boton = screen.getByRole('button', { name: 'Créditos de la imagen' });
    await u.click(boton);
    expect(boton).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText('Foto del artista · Amparo Vidal')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'CC BY-SA 4.0' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Ver fuente · Wikimedia Commons ↗' })).toBeInTheDocument();
    boton.focus();
    await u.keyboard('{Escape}');
    expect(boton).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByText('Foto del artista · Amparo Vidal')).toBeNull();
    expect(screen.getByRole('region', { name: 'Rockola' })).toHaveFocus();
  });

  it('un Escape que tomó antes un diálogo no los cierra', async () => {
    const u = userEvent.setup();
    render(<Rockola />);
    await u.click(screen.getByRole('button', { name: 'Créditos de la imagen' }));
    const dialogo = (e: KeyboardEvent) => e.preventDefault();
    window.addEventListener('keydown', dialogo, true);
    try {
      fireEvent.keyDown(document.body, { key: 'Escape' });
    } finally {
      window.removeEventListener('keydown', dialogo, true);
    }
    expect(screen.getByRole('button', { name: 'Créditos de la imagen' })).toHaveAttribute('aria-expanded', 'true');
  });
});
