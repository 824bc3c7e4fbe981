import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Conteo } from '../catalogo/normalizar';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { shellFalso } from '../pruebas/shellFalso';
import { rutaCodificar } from '../reproductor/medios';
import { Explorador, type PropsExplorador } from './Explorador';
import { TarjetaPortada } from './TarjetaPortada';
import { COLORES_GENERO, urlPortadaGenero } from './PortadaGenero';
import { pistaDePrueba as pista } from '../pruebas/pistas';
import { EVENTO_PORTADA_DISPONIBLE, EVENTO_PORTADAS_LIMPIADAS, eventoEmitir } from '../comun/eventos';
import type { Portada } from '../tipos/portadas';

beforeEach(() => shellFalso.reiniciar());

function abrir(cambios: Partial<PropsExplorador>) {
  const props: PropsExplorador = {
    pistas: [],
    ajustes: ajustesPredeterminados(),
    base: '',
    modo: 'artistas',
    artistas: [],
    generos: [],
    artista: null,
    genero: null,
    letra: null,
    onCerrar: vi.fn(),
    onArtista: vi.fn(),
    onGenero: vi.fn(),
    onLetra: vi.fn(),
    ...cambios,
  };
  render(<Explorador {...props} />);
  return props;
}

const letra = (l: string) => screen.getByRole('button', { name: l });

describe('explorador en modo letras', () => {
  const artistas: Conteo[] = [
    { nombre: '¡Ay!', total: 1 },
    { nombre: 'Álvaro', total: 2 },
    { nombre: 'Ñandú', total: 3 },
  ];

  it('28 teclas; sin artistas deshabilitadas; el foco empieza en la letra elegida', () => {
    abrir({ modo: 'letras', artistas, letra: 'Ñ' });
    expect(screen.getByRole('heading', { name: 'Abecedario' })).toBeInTheDocument();
    const grupo = screen.getByRole('group', { name: 'Primera letra del artista' });
    expect(within(grupo).getAllByRole('button')).toHaveLength(28);
    expect(letra('B')).toBeDisabled();
    expect(letra('A')).toBeEnabled();
    expect(letra('Ñ')).toHaveAttribute('aria-pressed', 'true');
    expect(letra('Ñ')).toHaveFocus();
  });

  it('sin letra elegida el foco va a la primera con artistas', () => {
    abrir({ modo: 'letras', artistas });
    expect(letra('#')).toHaveFocus();
  });

  it('las flechas recorren sólo las letras con artistas, dando la vuelta; Inicio y Fin', async () => {
    const u = userEvent.setup();
    abrir({ modo: 'letras', artistas, letra: 'A' });
    expect(letra('A')).toHaveFocus();
    await u.keyboard('{ArrowRight}');
    expect(letra('Ñ')).toHaveFocus();
    await u.keyboard('{ArrowDown}');
    expect(letra('#')).toHaveFocus();
    await u.keyboard('{ArrowLeft}');
    expect(letra('Ñ')).toHaveFocus();
    await u.keyboard('{ArrowUp}');
    expect(letra('A')).toHaveFocus();
    await u.keyboard('{End}');
    expect(letra('Ñ')).toHaveFocus();
    await u.keyboard('{Home}');
    expect(letra('#')).toHaveFocus();
  });

  it('las teclas que el operador dio a moverse también recorren las letras', async () => {
    const u = userEvent.setup();
    const a = ajustesPredeterminados();
    const ajustes = { ...a, teclado: { ...a.teclado, asignaciones: { derecha: 'Digit6', subir: 'Digit8' } } };
    abrir({ modo: 'letras', artistas, letra: 'A', ajustes });
    await u.keyboard('6');
    expect(letra('Ñ')).toHaveFocus();
    await u.keyboard('8');
    expect(letra('A')).toHaveFocus();
    await u.keyboard('{Alt>}6{/Alt}');
    expect(letra('A')).toHaveFocus();
  });

  it('teclear una letra la elige sólo si tiene artistas; la ñ minúscula elige Ñ', async () => {
    const u = userEvent.setup();
    const p = abrir({ modo: 'letras', artistas });
    await u.keyboard('b');
    expect(p.onLetra).not.toHaveBeenCalled();
    await u.keyboard('ñ');
    expect(p.onLetra).toHaveBeenCalledWith('Ñ');
    await u.keyboard('a');
    expect(p.onLetra).toHaveBeenLastCalledWith('A');
    await u.click(letra('#'));
    expect(p.onLetra).toHaveBeenLastCalledWith('#');
  });

  it('Escape cierra antes de que la capa de teclas de la página vea la tecla', async () => {
    const u = userEvent.setup();
    const capa = vi.fn();
    window.addEventListener('keydown', capa);
    try {
      const p = abrir({ modo: 'letras', artistas });
      await u.keyboard('{Escape}');
      expect(p.onCerrar).toHaveBeenCalledTimes(1);
      expect(capa).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', capa);
    }
  });
});

describe('explorador de artistas', () => {
  const artistas: Conteo[] = Array.from({ length: 250 }, (_, i) => ({
    nombre: `Artista ${String(i).padStart(3, '0')}`,
    total: i === 0 ? 1 : i,
  }));
  const tarjetas = () => document.querySelectorAll('.em-tarjeta');

  // 250 cards: role queries walk the accessibility tree of every card, which is what made this
  // slow on a loaded machine; the focused card and the paging button are read directly.
  const mostrarMas = () => document.querySelector<HTMLButtonElement>('.em-mas');
  it('muestra 90 a la vez, "Mostrar más" suma 90 y lleva el foco a la primera nueva; filtrar vuelve a 90', async () => {
    const u = userEvent.setup();
    abrir({ artistas });
    expect(screen.getByRole('searchbox', { name: 'Buscar artista' })).toHaveFocus();
    expect(tarjetas()).toHaveLength(90);
    expect(screen.getByRole('status')).toHaveTextContent('250 artistas');
    expect(mostrarMas()).toHaveTextContent('Mostrar más (160)');
    await u.click(mostrarMas()!);
    expect(tarjetas()).toHaveLength(180);
    expect(document.activeElement).toHaveTextContent(/Artista 090/);
    expect(mostrarMas()).toHaveTextContent('Mostrar más (70)');
    await u.click(mostrarMas()!);
    expect(tarjetas()).toHaveLength(250);
    expect(mostrarMas()).toBeNull();
    expect(document.activeElement).toHaveTextContent(/Artista 180/);
    await u.click(screen.getByRole('searchbox'));
    await u.keyboard('ARTISTA_1');
    expect(tarjetas()).toHaveLength(90);
    expect(screen.getByRole('status')).toHaveTextContent('100 artistas');
    expect(mostrarMas()).toHaveTextContent('Mostrar más (10)');
    await u.keyboard('{Backspace>9/}zzz');
    expect(screen.getByText('Sin coincidencias.')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('0 artistas');
  });

  it('marca el artista elegido sin importar mayúsculas ni acentos y elige con un clic', async () => {
    const u = userEvent.setup();
    const p = abrir({
      artistas: [
        { nombre: 'Los Ñandúes', total: 1 },
        { nombre: 'Amparo Vidal', total: 12 },
      ],
      artista: 'los nandues',
    });
    expect(screen.getByRole('button', { name: /Los Ñandúes/ })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: /Amparo Vidal/ })).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByText('1 canción')).toBeInTheDocument();
    expect(screen.getByText('12 canciones')).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: /Amparo Vidal/ }));
    expect(p.onArtista).toHaveBeenCalledWith('Amparo Vidal');
    await u.click(screen.getByRole('button', { name: 'Todos los artistas' }));
    expect(p.onArtista).toHaveBeenLastCalledWith(null);
  });

  it('cada artista lleva la portada de su pista representante', () => {
    const pistas = [
      pista(0, { artista: 'Sol', categoria: 'Sol' }),
      pista(1, { artista: 'Sol', categoria: 'Sol', portada: 'data:image/png;base64,AAAA' }),
    ];
    abrir({ pistas, artistas: [{ nombre: 'Sol', total: 2 }] });
    expect(screen.getByRole('img', { name: 'Portada de Sol' })).toHaveAttribute('src', 'data:image/png;base64,AAAA');
  });
});

describe('explorador de géneros', () => {
  const generos: Conteo[] = [
    { nombre: 'Balada', total: 2 },
    { nombre: 'Rock en Español', total: 5 },
    { nombre: 'Cumbia', total: 1 },
  ];

  it('filtra sin mayúsculas ni acentos, marca el elegido y elige', async () => {
    const u = userEvent.setup();
    const p = abrir({ modo: 'generos', generos, genero: 'ROCK EN ESPANOL' });
    expect(screen.getByRole('heading', { name: 'Géneros musicales' })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Portada del género Balada' })).toBeInTheDocument();
    const rock = screen.getByRole('button', { name: 'Rock en Español, 5 canciones' });
    expect(rock).toHaveAttribute('aria-pressed', 'true');
    await u.type(screen.getByRole('searchbox', { name: 'Buscar género' }), 'espanol');
    expect(screen.getAllByRole('img', { name: /Portada del género/ })).toHaveLength(1);
    expect(screen.getByRole('status')).toHaveTextContent('1 género');
    await u.click(screen.getByRole('button', { name: 'Rock en Español, 5 canciones' }));
    expect(p.onGenero).toHaveBeenCalledWith('Rock en Español');
    await u.click(screen.getByRole('button', { name: 'Todos los géneros' }));
    expect(p.onGenero).toHaveBeenLastCalledWith(null);
  });

  it('cada portada generada se dibuja en el color de su género, uno por color', () => {
    abrir({ modo: 'generos', generos });
    const portadas = screen.getAllByRole('img', { name: /Portada del género/ });
    for (const p of portadas) {
      // By class: an inline custom property on every card kept memory in the web view.
      expect(p).not.toHaveAttribute('style');
      const tono = /\bem-genero-tono-(\d)\b/.exec(p.className);
      const color = COLORES_GENERO[Number(tono?.[1])];
      expect(color).toMatch(/^#[0-9a-f]{6}$/);
      const dibujo = decodeURIComponent(p.querySelector('img')?.getAttribute('src') ?? '');
      expect(dibujo).toMatch(/^data:image\/svg\+xml,<svg /);
      expect(dibujo).toContain(`stop-color="${color}"`);
    }
    // the same colour is one picture, whatever the genre
    expect(urlPortadaGenero('#12a99f')).toBe(urlPortadaGenero('#12a99f'));
    expect(urlPortadaGenero('#12a99f')).not.toBe(urlPortadaGenero('#367af4'));
  });

  it('un clic en el fondo cierra; uno dentro no', async () => {
    const u = userEvent.setup();
    const p = abrir({ modo: 'generos', generos });
    await u.click(screen.getByRole('heading', { name: 'Géneros musicales' }));
    expect(p.onCerrar).not.toHaveBeenCalled();
    await u.click(document.querySelector('.em-fondo') as HTMLElement);
    expect(p.onCerrar).toHaveBeenCalledTimes(1);
  });
});

describe('tarjeta con portada', () => {
  it('sin portada propia que cargue usa la guardada en línea y, si también falla, la de reserva', async () => {
    const guardada = { ruta: '/cache/caratulas/amparo vidal.jpg', titulo: 'x', artista: 'Amparo Vidal', tipo: 'artista' };
    shellFalso.responder('portada_guardada', guardada);
    const base = 'http://127.0.0.1:4000/abc';
    render(
      <TarjetaPortada
        pista={pista(1, { artista: 'Amparo Vidal', album: 'Boleros', portada: 'data:image/png;base64,AAAA' })}
        nombre="Amparo Vidal"
        detalle="3 canciones"
        ajustes={ajustesPredeterminados()}
        base={base}
        onElegir={() => {}}
      />,
    );
    await act(() => shellFalso.esperar());
    expect(shellFalso.llamadasDe('portada_guardada')[0].args).toEqual({ artista: 'Amparo Vidal', album: 'Boleros' });
    const img = screen.getByRole('img', { name: 'Portada de Amparo Vidal' });
    expect(img).toHaveAttribute('src', 'data:image/png;base64,AAAA');
    expect(img).toHaveAttribute('loading', 'lazy');
    fireEvent.error(img);
    expect(img).toHaveAttribute('src', `${base}/${rutaCodificar(guardada.ruta)}`);
    fireEvent.error(img);
    expect(img).toHaveAttribute('src', '/artista-sin-portada.png');
  });

  it('vuelve a leer la portada guardada cuando se encuentra una; nada si las portadas en línea están apagadas', async () => {
    shellFalso.responder('portada_guardada', null);
    const { rerender } = render(
      <TarjetaPortada pista={pista(1, { artista: 'Sol' })} nombre="Sol" detalle="" ajustes={ajustesPredeterminados()}
        base="http://b" onElegir={() => {}} />,
    );
    await act(() => shellFalso.esperar());
    expect(shellFalso.llamadasDe('portada_guardada')).toHaveLength(1);
    const portadaSol: Portada = {
      ruta: '/c/sol.jpg', titulo: 'Sol', artista: 'Sol', tipo: 'artista', fuente: '', pagina: '', autor: '', licencia: '', licenciaUrl: '',
    };
    shellFalso.responder('portada_guardada', portadaSol);
    act(() => {
      eventoEmitir(EVENTO_PORTADA_DISPONIBLE, { artista: 'Sol', album: '', portada: portadaSol });
    });
    await act(() => shellFalso.esperar());
    expect(shellFalso.llamadasDe('portada_guardada')).toHaveLength(2);
    expect(screen.getByRole('img')).toHaveAttribute('src', 'http://b//c/sol.jpg');
    rerender(
      <TarjetaPortada pista={pista(1, { artista: 'Sol' })} nombre="Sol" detalle=""
        ajustes={{ ...ajustesPredeterminados(), portadasOnline: false }} base="http://b" onElegir={() => {}} />,
    );
    expect(screen.getByRole('img')).toHaveAttribute('src', '/artista-sin-portada.png');
    act(() => {
      eventoEmitir(EVENTO_PORTADAS_LIMPIADAS);
    });
    await act(() => shellFalso.esperar());
    expect(shellFalso.llamadasDe('portada_guardada')).toHaveLength(2);
  });
});
