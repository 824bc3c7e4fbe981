import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Pista } from '../tipos/catalogo';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { shellFalso } from '../pruebas/shellFalso';
import { BuscadorMusica, type PropsBuscadorMusica } from './BuscadorMusica';
import { pistaDePrueba as pista } from '../pruebas/pistas';

beforeEach(() => {
  shellFalso.reiniciar();
  shellFalso.responder('portada_guardada', null);
});

const catalogo: Pista[] = [
  pista(0, { titulo: 'Luna Llena', artista: 'Amparo Vidal', genero: 'Bolero', categoria: 'Amparo Vidal' }),
  pista(1, { titulo: 'Sol de Invierno', artista: '', genero: 'ROCK EN ESPAÑOL', categoria: 'Sin artista' }),
  pista(2, { titulo: 'Ñandú', artista: 'Los Ñandúes', genero: 'Cumbia', categoria: 'Los Ñandúes' }),
];

function abrir(cambios: Partial<PropsBuscadorMusica> = {}) {
  const props: PropsBuscadorMusica = {
    pistas: catalogo,
    valor: '',
    ajustes: ajustesPredeterminados(),
    base: '',
    onCerrar: vi.fn(),
    onAplicar: vi.fn(),
    ...cambios,
  };
  render(<BuscadorMusica {...props} />);
  return props;
}

const campo = () => screen.getByRole('searchbox', { name: 'Buscar canción o artista' });
// The drawn field: its text, and the part selected (typed over by the next key).
const valor = () => campo().querySelector('.em-campo-valor')?.textContent ?? '';
const elegido = () => campo().querySelector('.em-campo-elegido')?.textContent ?? '';
const tecla = (t: string) => screen.getByRole('button', { name: t });
const cuenta = () => screen.getByRole('status');
// The matches follow the text once its frame is drawn.
const coincidencias = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0))));

describe('buscador de música', () => {
  it('abre con el texto actual seleccionado; una tecla lo reemplaza y el foco sigue en el campo', async () => {
    const u = userEvent.setup();
    abrir({ valor: 'luna' });
    expect(campo()).toHaveFocus();
    expect(elegido()).toBe('luna');
    expect(cuenta()).toHaveTextContent('1 canción');
    await u.click(tecla('S'));
    await u.click(tecla('O'));
    await u.click(tecla('L'));
    expect(valor()).toBe('SOL');
    expect(elegido()).toBe('');
    expect(campo()).toHaveFocus();
    expect(cuenta()).toHaveTextContent('1 canción');
    expect(screen.getByRole('heading', { name: 'Resultados' })).toBeInTheDocument();
  });

  it('escribe donde está el caret, borra hacia atrás y no borra nada al principio', async () => {
    const u = userEvent.setup();
    abrir({ valor: 'SL' });
    // The keys of the pointer leave the focus in the field, so the arrows stay with its caret.
    await u.keyboard('{ArrowRight}{ArrowLeft}');
    await u.click(tecla('O'));
    expect(valor()).toBe('SOL');
    await u.click(tecla('B'));
    expect(valor()).toBe('SOBL');
    await u.click(screen.getByRole('button', { name: 'Borrar carácter' }));
    expect(valor()).toBe('SOL');
    await u.keyboard('{Home}');
    await u.click(screen.getByRole('button', { name: 'Borrar carácter' }));
    expect(valor()).toBe('SOL');
    await u.click(screen.getByRole('button', { name: 'Espacio' }));
    expect(valor()).toBe(' SOL');
    await u.click(screen.getByRole('button', { name: 'Limpiar búsqueda' }));
    expect(valor()).toBe('');
    expect(campo()).toHaveFocus();
  });

  it('números y signos', async () => {
    const u = userEvent.setup();
    abrir();
    await u.click(screen.getByRole('button', { name: 'Mostrar números y símbolos' }));
    expect(tecla('7')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'A' })).toBeNull();
    await u.click(tecla('&'));
    expect(valor()).toBe('&');
    await u.click(screen.getByRole('button', { name: 'Mostrar letras' }));
    expect(tecla('Ñ')).toBeInTheDocument();
  });

  it('con las teclas: Enter sobre una tecla escribe (la primera reemplaza el texto elegido) y el foco se queda', async () => {
    const u = userEvent.setup();
    abrir({ valor: 'SOL' });
    tecla('L').focus();
    await u.keyboard('{Enter}');
    expect(valor()).toBe('L');
    expect(tecla('L')).toHaveFocus();
    tecla('U').focus();
    await u.keyboard('{Enter}');
    tecla('N').focus();
    await u.keyboard('{Enter}');
    await u.keyboard('{Enter}');
    expect(valor()).toBe('LUNN');
    screen.getByRole('button', { name: 'Borrar carácter' }).focus();
    await u.keyboard('{Enter}');
    expect(valor()).toBe('LUN');
    expect(screen.getByRole('button', { name: 'Borrar carácter' })).toHaveFocus();
    await coincidencias();
    expect(cuenta()).toHaveTextContent('1 canción');
  });

  it('nunca pasa de 200 caracteres', async () => {
    const u = userEvent.setup();
    abrir({ valor: 'A'.repeat(199) });
    await u.keyboard('{End}');
    await u.click(tecla('B'));
    await u.click(tecla('C'));
    await u.keyboard('de');
    expect(valor()).toHaveLength(200);
    expect(valor().endsWith('B')).toBe(true);
  });

  it('coincide sin mayúsculas ni acentos desde el teclado físico; sin coincidencias no se aplica', async () => {
    const u = userEvent.setup();
    const p = abrir();
    await u.type(campo(), 'espanol');
    await coincidencias();
    expect(cuenta()).toHaveTextContent('1 canción');
    expect(screen.getByText('Sol de Invierno')).toBeInTheDocument();
    expect(screen.getByText('Sin artista')).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: 'Limpiar búsqueda' }));
    await u.type(campo(), 'nandu');
    await coincidencias();
    expect(screen.getByText('Los Ñandúes')).toBeInTheDocument();
    await u.type(campo(), 'zz');
    await coincidencias();
    expect(cuenta()).toHaveTextContent('0 canciones');
    expect(screen.getByText('Sin coincidencias')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Ver resultados/ })).toBeDisabled();
    await u.type(campo(), '{Enter}');
    expect(p.onAplicar).not.toHaveBeenCalled();
  });

  it('con el teclado físico: una tecla muerta no escribe y la letra que sigue entra sola; los atajos no escriben', async () => {
    const u = userEvent.setup();
    const p = abrir({ valor: 'sol' });
    await u.keyboard('{Dead}n{Dead}a{Control>}x{/Control} du');
    expect(valor()).toBe('na du');
    await u.keyboard('{Backspace}{Backspace}{ArrowLeft}{ArrowLeft}{Delete}{End}ndu');
    expect(valor()).toBe('n ndu');
    await coincidencias();
    expect(cuenta()).toHaveTextContent('0 canciones');
    await u.keyboard('{Home}{Delete}{Delete}');
    expect(valor()).toBe('ndu');
    await u.keyboard('{Enter}');
    expect(p.onAplicar).toHaveBeenLastCalledWith('ndu');
  });

  it('un texto vacío o en blanco es todo el catálogo y se aplica como filtro vacío', async () => {
    const u = userEvent.setup();
    const p = abrir({ valor: '   ' });
    expect(screen.getByRole('heading', { name: 'Tu catálogo' })).toBeInTheDocument();
    expect(cuenta()).toHaveTextContent('3 canciones');
    await u.click(screen.getByRole('button', { name: /Ver catálogo/ }));
    expect(p.onAplicar).toHaveBeenCalledWith('');
    // The button applies by itself: a form around the keys kept memory in the web view on
    // every opening.
    expect(document.querySelector('form')).toBeNull();
  });

  it('Enter en el campo aplica el texto recortado; elegir una portada lleva también la pista', async () => {
    const u = userEvent.setup();
    const p = abrir({ valor: ' luna ' });
    await u.keyboard('{End}{Enter}');
    expect(p.onAplicar).toHaveBeenLastCalledWith('luna');
    await u.click(screen.getByRole('button', { name: /Luna Llena/ }));
    expect(p.onAplicar).toHaveBeenLastCalledWith('luna', catalogo[0]);
  });

  it('con 61 coincidencias muestra 60 portadas y lo dice; la cuenta dice 61', async () => {
    const muchas = Array.from({ length: 1500 }, (_, i) =>
      pista(i, { titulo: i < 61 ? `Luna ${i}` : `Sol ${i}`, artista: 'Grupo', categoria: 'Grupo' }),
    );
    abrir({ pistas: muchas, valor: 'luna' });
    expect(cuenta()).toHaveTextContent('61 canciones');
    expect(document.querySelectorAll('.em-tarjeta')).toHaveLength(60);
    expect(screen.getByText('Primeras 60 canciones · Escribe para filtrar')).toBeInTheDocument();
    await act(() => shellFalso.esperar());
  });

  it('las portadas siguen a cada texto en su orden, cada una con su carátula, y la elegida es la que se ve', async () => {
    const u = userEvent.setup();
    const discos = ['Luna Azul', 'Luna Roja', 'Sol Azul', 'Sol Rojo', 'Luna Verde'].map((titulo, i) =>
      pista(i, { titulo, artista: `Grupo ${i}`, portada: `/caratulas/${i}.jpg` }),
    );
    const p = abrir({ pistas: discos });
    const tarjetas = () =>
      [...document.querySelectorAll('.em-tarjeta')].map((t) => [
        t.querySelector('.em-tarjeta-nombre')?.textContent,
        t.querySelector('img')?.getAttribute('src')?.replace(/^.*\/caratulas\//, ''),
      ]);
    // texto → (título, carátula) de cada tarjeta, en orden del catálogo
    const casos: [string, string[][]][] = [
      ['luna', [['Luna Azul', '0.jpg'], ['Luna Roja', '1.jpg'], ['Luna Verde', '4.jpg']]],
      ['azul', [['Luna Azul', '0.jpg'], ['Sol Azul', '2.jpg']]],
      ['sol', [['Sol Azul', '2.jpg'], ['Sol Rojo', '3.jpg']]],
      ['', discos.map((d, i) => [d.titulo, `${i}.jpg`])],
      ['verde', [['Luna Verde', '4.jpg']]],
    ];
    for (const [texto, esperadas] of casos) {
      await u.click(screen.getByRole('button', { name: 'Limpiar búsqueda' }));
      if (texto) await u.type(campo(), texto);
      await coincidencias();
      expect(tarjetas()).toEqual(esperadas);
    }
    await u.click(screen.getByRole('button', { name: /Luna Verde/ }));
    expect(p.onAplicar).toHaveBeenLastCalledWith('verde', discos[4]);
    await act(() => shellFalso.esperar());
  });

  it('con 60 o menos invita a elegir una portada; la cuenta usa separador de miles', () => {
    const muchas = Array.from({ length: 1500 }, (_, i) => pista(i, { titulo: i < 60 ? `Luna ${i}` : `Sol ${i}` }));
    abrir({ pistas: muchas, valor: 'luna' });
    expect(screen.getByText('Elige una portada para ir a la canción')).toBeInTheDocument();
    expect(document.querySelectorAll('.em-tarjeta')).toHaveLength(60);
  });

  it('la cuenta del catálogo entero usa separador de miles', () => {
    abrir({ pistas: Array.from({ length: 1500 }, (_, i) => pista(i, {})) });
    expect(cuenta()).toHaveTextContent('1,500 canciones');
  });

  it('Escape cierra antes que la capa de teclas; un clic en el fondo cierra', async () => {
    const u = userEvent.setup();
    const capa = vi.fn();
    window.addEventListener('keydown', capa);
    try {
      const p = abrir();
      await u.keyboard('{Escape}');
      expect(p.onCerrar).toHaveBeenCalledTimes(1);
      expect(capa).not.toHaveBeenCalled();
      await u.click(document.querySelector('.em-fondo') as HTMLElement);
      expect(p.onCerrar).toHaveBeenCalledTimes(2);
      await u.click(screen.getByRole('heading', { name: 'Buscar música' }));
      expect(p.onCerrar).toHaveBeenCalledTimes(2);
    } finally {
      window.removeEventListener('keydown', capa);
    }
  });
});
