import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Teclado } from '../tipos/ajustes';
import { EVENTO_ATAJO, eventoEscuchar } from '../comun/eventos';
import { tecladoPredeterminado } from '../teclado/teclas';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { usarTeclasGlobales } from '../app/usarTeclasGlobales';
import type { Retomada } from '../reproductor/usarReproductor';
import { GUION_SUAVE } from '../comun/guiones';
import { AVISO_RECUPERACION_MS, AvisoRecuperacion } from './AvisoRecuperacion';

function marcar(recientes: number | null) {
  if (recientes === null) return;
  Object.defineProperty(window, '__rkRecuperada', {
    value: Object.freeze({ motivo: 'fallo', recientes, minutos: 10, espera: 5 }),
    configurable: true,
  });
}

// The notice as the jukebox holds it, with the page's key layer in the jukebox view.
function Rockola({
  activa = true,
  teclado = tecladoPredeterminado(),
  retomada = { tipo: 'siguio' },
}: {
  activa?: boolean;
  teclado?: Teclado;
  retomada?: Retomada | null;
}) {
  usarTeclasGlobales('cantarel', () => {}, { ...ajustesPredeterminados(), teclado });
  return <AvisoRecuperacion activa={activa} teclado={teclado} retomada={retomada} />;
}

let anunciadas: string[];
let quitar: () => void;
beforeEach(() => {
  anunciadas = [];
  quitar = eventoEscuchar(EVENTO_ATAJO, (a) => anunciadas.push(a));
});
afterEach(() => {
  quitar();
  delete (window as { __rkRecuperada?: unknown }).__rkRecuperada;
  vi.useRealTimers();
});

const enter = () => fireEvent.keyDown(document.body, { key: 'Enter', code: 'Enter' });

describe('aviso de página recuperada', () => {
  it('tras varias pérdidas seguidas lo dice; la tecla de aceptar lo quita y no hace nada más', () => {
    marcar(3);
    render(<Rockola />);
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent('La rockola se cerró sola y se volvió a abrir');
    expect(aviso).toHaveTextContent(
      'Pasó 3 veces en los últimos 10 minutos. La música siguió donde iba; si vuelve a pasar, reinicia el equipo.',
    );
    expect(screen.getByRole('button', { name: 'Entendido' })).toHaveTextContent('EntendidoEnter');
    enter();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(anunciadas).toEqual([]);
    // Gone, the accept key plays again.
    enter();
    expect(anunciadas).toEqual(['aceptar']);
  });

  it.each([
    ['una canción que se dejó atrás la nombra', { tipo: 'salto', titulo: 'Brisa' }, 'Se saltó «Brisa» por si era la causa; si vuelve a pasar, reinicia el equipo.'],
    [
      'y un nombre largo se parte entre sílabas, con guion',
      { tipo: 'salto', titulo: 'Inconmensurablemente' },
      `Se saltó «${'In-con-men-su-ra-ble-men-te'.replaceAll('-', GUION_SUAVE)}» por si era la causa`,
    ],
    ['sin canción no habla de la música', { tipo: 'nada' }, 'Pasó 2 veces en los últimos 10 minutos. Si vuelve a pasar, reinicia el equipo.'],
    ['en pausa no dice que siguió', { tipo: 'quieta' }, 'Pasó 2 veces en los últimos 10 minutos. Si vuelve a pasar, reinicia el equipo.'],
    [
      'mientras la lleva a su lugar no dice que siguió',
      { tipo: 'retomando' },
      'Pasó 2 veces en los últimos 10 minutos. Si vuelve a pasar, reinicia el equipo.',
    ],
    [
      'la que no pudo seguir donde iba dice que empezó de nuevo',
      { tipo: 'reinicio' },
      'Pasó 2 veces en los últimos 10 minutos. La canción que sonaba no pudo seguir donde iba y empezó de nuevo; si vuelve a pasar, reinicia el equipo.',
    ],
    ['sin sesión que retomar tampoco', null, 'Pasó 2 veces en los últimos 10 minutos. Si vuelve a pasar, reinicia el equipo.'],
  ] as const)('dice lo que pasó con la música: %s', (_, retomada, texto) => {
    marcar(2);
    render(<Rockola retomada={retomada} />);
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent(texto);
    expect(aviso).not.toHaveTextContent('siguió donde iba');
  });

  it('con la tecla de aceptar del gabinete, es ésa la que lo quita y la que dice', () => {
    marcar(2);
    const teclado = { ...tecladoPredeterminado(), asignaciones: { aceptar: 'Digit5' } };
    render(<Rockola teclado={teclado} />);
    expect(screen.getByRole('button', { name: 'Entendido' })).toHaveTextContent('Entendido5');
    fireEvent.keyDown(document.body, { key: '5', code: 'Digit5' });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(anunciadas).toEqual([]);
  });

  it('con otra pantalla delante no toma la tecla; un clic también lo quita', async () => {
    marcar(2);
    const { rerender } = render(<Rockola activa={false} />);
    enter();
    expect(anunciadas).toEqual(['aceptar']);
    rerender(<Rockola />);
    await userEvent.click(screen.getByRole('button', { name: 'Entendido' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  // What the guest heard was not what played before: a paid song never goes silently.
  it.each<[string, Retomada, string]>([
    ['dejó atrás la canción', { tipo: 'salto', titulo: 'Brisa' }, 'Se saltó «Brisa» por si era la causa; si vuelve a pasar, reinicia el equipo.'],
    [
      'empezó de nuevo la canción',
      { tipo: 'reinicio' },
      'La canción que sonaba no pudo seguir donde iba y empezó de nuevo; si vuelve a pasar, reinicia el equipo.',
    ],
  ])('una sola pérdida que %s lo dice, sin hablar de veces', (_, retomada, texto) => {
    marcar(1);
    render(<Rockola retomada={retomada} />);
    const aviso = screen.getByRole('alert');
    expect(aviso).toHaveTextContent(texto);
    expect(aviso).not.toHaveTextContent('Pasó');
  });

  it.each([
    ['una carga normal', null],
    ['una sola pérdida', 1],
  ])('%s no muestra nada', (_, recientes) => {
    marcar(recientes);
    render(<Rockola />);
    expect(screen.queryByRole('alert')).toBeNull();
    enter();
    expect(anunciadas).toEqual(['aceptar']);
  });

  it('se quita solo pasado un rato', () => {
    vi.useFakeTimers();
    marcar(2);
    render(<Rockola />);
    expect(screen.getByRole('alert')).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(AVISO_RECUPERACION_MS);
    });
    expect(screen.queryByRole('alert')).toBeNull();
    enter();
    expect(anunciadas).toEqual(['aceptar']);
  });
});
