import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import type { Pista } from '../tipos/catalogo';
import { pistaDelServidor as pista } from '../pruebas/pistas';
import { descargasReiniciar } from '../descargas/almacenDescargas';
import type { Descarga } from '../tipos/descargas';
import { TarjetaDescargas } from './TarjetaDescargas';

const guardada = (i: number, extra: Partial<Descarga> = {}): Descarga => ({
  ruta: `/player/media?f=${i}`,
  titulo: `Canción ${i}`,
  artista: 'Otro',
  genero: 'Cumbia',
  bytes: 3 * 1_048_576,
  fecha: i,
  ...extra,
});

const esperar = () => act(() => shellFalso.esperar());
async function montar(pistas: Pista[], lista: Descarga[] = []) {
  shellFalso.responder('descargas_lista', () => lista);
  const r = render(<TarjetaDescargas pistas={pistas} />);
  await esperar();
  return r;
}
const tarjeta = (titulo: string) => screen.getByRole('heading', { name: titulo }).closest('section')!;

beforeEach(() => {
  shellFalso.reiniciar();
  descargasReiniciar();
});

describe('TarjetaDescargas', () => {
  it('el espacio usado, con la escala de 12 GB', async () => {
    await montar([], [guardada(1, { bytes: 1_610_612_736 }), guardada(2, { bytes: 0 })]);
    const espacio = tarjeta('Descargas para escuchar sin internet');
    expect(within(espacio).getByText('2')).toBeInTheDocument();
    expect(within(espacio).getByText('1.5 GB')).toBeInTheDocument();
    expect(within(espacio).getByText('de 12.0 GB de espacio para descargas')).toBeInTheDocument();
    expect(within(espacio).getByRole('progressbar')).toHaveAttribute('value', String((1.5 / 12) * 100));
  });

  it('por género: ordenados por canciones, la selección dice cuántas faltan y cuánto pesan', async () => {
    const pistas = [
      pista(1, { genero: 'Rock', tamano: 2 * 1_048_576 }),
      pista(2, { genero: '', categoria: 'Banda' }),
      pista(3, { genero: '', categoria: 'Banda' }),
      pista(4, { genero: 'Rock', tamano: 1_048_576 }),
      pista(5, { genero: 'Rock' }),
      pista(6, { genero: '' }),
      pista(7, { genero: 'Rock', origen: 'local', ruta: '/m/7.mp3' }),
    ];
    await montar(pistas, [guardada(5)]);
    const select = screen.getByLabelText<HTMLSelectElement>('Género');
    expect([...select.options].map((o) => o.textContent)).toEqual([
      'Elige un género…',
      'Rock (3)',
      'Banda (2)',
      'Sin género (1)',
    ]);
    expect(screen.getByRole('button', { name: /Descargar/ })).toBeDisabled();

    fireEvent.change(select, { target: { value: 'Rock' } });
    expect(document.querySelector('#dl-seleccion')!.textContent).toBe('3 canciones · 2 por descargar (≈ 3 MB)');
    fireEvent.change(select, { target: { value: 'Banda' } });
    expect(document.querySelector('#dl-seleccion')!.textContent).toBe('2 canciones · 2 por descargar');

    // A run with what is missing; its progress line, then its result.
    const pendientes = shellFalso.retener('descargar_pista');
    fireEvent.click(screen.getByRole('button', { name: 'Descargar 2' }));
    await esperar();
    expect(screen.getByRole('button', { name: /Descargar/ })).toHaveAttribute('aria-disabled', 'true');
    expect(document.querySelector('#dl-avance')!.textContent).toBe('Descargando 1 de 2: Canción 3');
    await act(() => pendientes[0].resolver(1));
    expect(document.querySelector('#dl-avance')!.textContent).toBe('Descargando 2 de 2: Canción 3');
    shellFalso.responder('descargas_lista', [guardada(5), guardada(2)]);
    await act(() => pendientes[1].rechazar('Error: No cabe en el límite de 12 GB de descargas.'));
    await esperar();
    expect(document.querySelector('#dl-avance')!.textContent).toBe('Terminó: 1 descargadas, 1 con error.');
    expect(screen.getByRole('alert')).toHaveTextContent('No cabe en el límite de 12 GB de descargas.');
    expect(document.querySelector('#dl-seleccion')!.textContent).toBe('2 canciones · 1 por descargar');
    expect(screen.queryByRole('button', { name: 'Cancelar' })).toBeNull();
  });

  it('por artista: desde dos letras, sin acentos ni mayúsculas, a lo más doce', async () => {
    const pistas = [
      pista(1, { artista: 'José' }),
      pista(2, { artista: 'José' }),
      pista(3, { artista: 'Josefina' }),
      pista(4, { artista: 'Pepe' }),
      ...Array.from({ length: 14 }, (_, i) => pista(10 + i, { artista: `Grupo ${i}` })),
    ];
    await montar(pistas, [guardada(1)]);
    fireEvent.click(screen.getByRole('button', { name: 'Por artista' }));
    const campo = screen.getByPlaceholderText('Escribe el nombre del artista…');
    const chips = () => screen.queryAllByRole('button', { pressed: false }).filter((b) => b.className.includes('dl-chip'));

    fireEvent.change(campo, { target: { value: 'j' } });
    expect(chips()).toHaveLength(0);
    for (const q of ['jose', 'JOSÉ', ' jo ']) {
      fireEvent.change(campo, { target: { value: q } });
      expect(chips().map((c) => c.textContent)).toEqual(['José 2', 'Josefina 1']);
    }
    fireEvent.change(campo, { target: { value: 'grupo' } });
    expect(chips()).toHaveLength(12);

    fireEvent.change(campo, { target: { value: 'jos' } });
    fireEvent.click(screen.getByRole('button', { name: 'José 2' }));
    expect(document.querySelector('#dl-seleccion')!.textContent).toBe('2 canciones · 1 por descargar');
    // Typing again drops the chosen artist.
    fireEvent.change(campo, { target: { value: 'jose' } });
    expect(document.querySelector('#dl-seleccion')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Josefina 1' }));
    shellFalso.responder('descargar_pista', 1);
    fireEvent.click(screen.getByRole('button', { name: 'Descargar 1' }));
    await esperar();
    expect(shellFalso.llamadasDe('descargar_pista').map((l) => l.args.ruta)).toEqual(['/player/media?f=3']);
  });

  it('lo descargado: lo más nuevo arriba, buscador, doscientas a la vista y quitar una', async () => {
    const lista = Array.from({ length: 250 }, (_, i) => guardada(i, { titulo: `Tema ${i}`, artista: i % 2 ? 'Ñandú' : '' }));
    await montar([], lista);
    const filas = () => document.querySelectorAll('.dl-fila');
    expect(filas()).toHaveLength(200);
    expect(filas()[0].textContent).toContain('Tema 249');
    expect(filas()[1].textContent).toContain('Sin artista · 3 MB');
    expect(screen.getByText('Mostrando 200 de 250. Usa el buscador para ver las demás.')).toBeInTheDocument();

    // Title, artist and genre, without accents or case: the odd ones have the artist.
    fireEvent.change(screen.getByPlaceholderText('Buscar en lo descargado…'), { target: { value: 'NANDU cum' } });
    expect(filas()).toHaveLength(125);
    expect(screen.queryByText(/Mostrando/)).toBeNull();

    shellFalso.responder('descargas_borrar', 1);
    fireEvent.click(screen.getByRole('button', { name: 'Quitar Tema 1' }));
    await esperar();
    expect(shellFalso.llamadasDe('descargas_borrar').map((l) => l.args)).toEqual([{ rutas: ['/player/media?f=1'] }]);
    expect(shellFalso.llamadasDe('descargas_lista')).toHaveLength(2);
  });

  it('borrar todas pregunta antes', async () => {
    await montar([], [guardada(1), guardada(2)]);
    const preguntas: unknown[] = [];
    let respuesta = 'Cancel';
    shellFalso.responder('plugin:dialog|message', (a: Record<string, unknown>) => {
      preguntas.push(a.message);
      return respuesta;
    });
    shellFalso.responder('descargas_borrar', 2);
    fireEvent.click(screen.getByRole('button', { name: 'Borrar todas las descargas' }));
    await esperar();
    expect(preguntas).toEqual(['¿Borrar las 2 canciones descargadas? Tendrás que volver a bajarlas.']);
    expect(shellFalso.llamadasDe('descargas_borrar')).toHaveLength(0);
    respuesta = 'Ok';
    shellFalso.responder('descargas_lista', []);
    fireEvent.click(screen.getByRole('button', { name: 'Borrar todas las descargas' }));
    await esperar();
    await esperar();
    expect(shellFalso.llamadasDe('descargas_borrar').map((l) => l.args)).toEqual([{ rutas: [] }]);
    expect(screen.getByText('Todavía no hay canciones descargadas.')).toBeInTheDocument();
  });
});
