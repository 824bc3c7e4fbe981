import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesDe, guardarDevuelve, montarCentro } from '../pruebas/arnesAjustes';
import { nombrarCarpetas } from './SeccionBiblioteca';

vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  shellFalso.reiniciar();
  guardarDevuelve();
});

const nav = () => screen.getByRole('navigation', { name: 'Secciones de ajustes' });
const irA = (nombre: string) => userEvent.click(within(nav()).getByRole('button', { name: nombre }));
const USB = '/media/bar/USB/Musica';
const fila = (ruta: string) => screen.getByRole('button', { name: `Quitar carpeta ${ruta}` }).closest('li')!;

describe('carpetas que el escaneo no puede recorrer', () => {
  it('tras explorar, la tarjeta nombra la carpeta que falta y el aviso no dice «actualizada»', async () => {
    let faltan = [] as unknown[];
    shellFalso.responder('carpetas_revisar', () => faltan);
    const escaneos = shellFalso.retener('catalogo_local');
    montarCentro(ajustesDe({ fuente: 'local', carpetas: ['/musica/rock', USB] }));
    await irA('Biblioteca');
    expect(fila(USB)).not.toHaveClass('con-problema');

    // The disk is unplugged before the scan.
    faltan = [{ ruta: USB, motivo: 'no_existe' }];
    await userEvent.click(screen.getByRole('button', { name: 'Explorar biblioteca' }));
    await act(() => escaneos[0].resolver({ pistas: [{ id: 'l:/musica/rock/a.mp3' }], categorias: [{}] }));

    expect(await screen.findByRole('alert')).toHaveTextContent(
      'No se pudo leer la carpeta Musica; la biblioteca tiene 1 pista en 1 bloque.',
    );
    expect(screen.queryByText(/Biblioteca actualizada/)).toBeNull();
    expect(fila(USB)).toHaveClass('con-problema');
    expect(within(fila(USB)).getByText('No se encuentra la carpeta. ¿Está conectado el disco?')).toBeInTheDocument();
    expect(fila('/musica/rock')).not.toHaveClass('con-problema');
    expect(screen.getByText(/Última exploración: 1 pista · 1 bloque\. Sin leer: 1 carpeta\(s\)\./)).toBeInTheDocument();

    // The operator drops the folder: its mark goes with it, and the screen looks again.
    const antes = shellFalso.llamadasDe('carpetas_revisar').length;
    faltan = [];
    await userEvent.click(screen.getByRole('button', { name: `Quitar carpeta ${USB}` }));
    await waitFor(() => expect(shellFalso.llamadasDe('carpetas_revisar').length).toBeGreaterThan(antes));
    expect(screen.queryByText(/¿Está conectado el disco\?/)).toBeNull();
  });

  it('un fallo al revisar no convierte la exploración en error', async () => {
    shellFalso.fallar('carpetas_revisar', 'estado bloqueado');
    shellFalso.responder('catalogo_local', { pistas: [], categorias: [] });
    montarCentro(ajustesDe({ fuente: 'local', carpetas: ['/musica'] }));
    await irA('Biblioteca');
    await userEvent.click(screen.getByRole('button', { name: 'Explorar biblioteca' }));
    expect(await screen.findByText('Biblioteca actualizada: 0 pistas en 0 bloques.')).toBeInTheDocument();
  });

  it.each([
    ['local con una carpeta que falta', 'local', [{ ruta: USB, motivo: 'ilegible' }], true],
    ['local sin problemas', 'local', [], false],
    ['servidor: las carpetas no están en uso', 'servidor', [{ ruta: USB, motivo: 'no_existe' }], false],
  ])('General, %s', async (_, fuente, faltan, atencion) => {
    shellFalso.responder('carpetas_revisar', faltan);
    montarCentro(ajustesDe({ fuente, token: 't', carpetas: ['/musica', USB] }));
    if (atencion) {
      expect(await screen.findByText('Tu biblioteca necesita atención.')).toBeInTheDocument();
      expect(screen.queryByText('Todo en su lugar.')).toBeNull();
      const nota = screen.getByRole('list', { name: 'Carpetas que no se pudieron leer' });
      expect(nota).toHaveTextContent('Musica: No se puede leer la carpeta. Revisa el disco y sus permisos.');
      await userEvent.click(screen.getByRole('button', { name: 'Revisar configuración →' }));
      expect(screen.getByRole('heading', { name: 'Biblioteca', level: 2 })).toBeInTheDocument();
    } else {
      await waitFor(() => expect(shellFalso.llamadasDe('carpetas_revisar')).toHaveLength(1));
      expect(screen.getByText('Todo en su lugar.')).toBeInTheDocument();
      expect(screen.queryByText('Tu catálogo necesita atención')).toBeNull();
    }
  });

  it.each([
    [['/a/Rock'], 'la carpeta Rock'],
    [['/a/Rock', '/b/Pop/'], 'las carpetas Rock y Pop'],
    [['/a/Rock', '/b/Pop', 'C:\\Salsa'], 'las carpetas Rock, Pop y Salsa'],
  ])('nombrarCarpetas(%j) = %s', (rutas, texto) => {
    expect(nombrarCarpetas(rutas.map((ruta) => ({ ruta, motivo: 'no_existe' as const })))).toBe(texto);
  });
});
