import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { olvidarBaseMedios } from '../reproductor/medios';
import type { Publicidad } from '../tipos/ajustes';
import { CarruselPublicidad, PAUSA_TECLAS_MS, PiezaPublicidad, segundosPorAnuncio, urlPublicidad } from './CarruselPublicidad';

const anuncio = (id: string, cambios: Partial<Publicidad> = {}): Publicidad => ({
  id,
  ruta: `/home/bar/publicidad/${id}.png`,
  titulo: `Título ${id}`,
  subtitulo: '',
  activo: true,
  ...cambios,
});

type Ajustes = Parameters<typeof CarruselPublicidad>[0]['ajustes'];
const ajustes = (cambios: Partial<Ajustes> = {}): Ajustes => ({
  publicidades: [anuncio('a'), anuncio('b'), anuncio('c')],
  publicidadActiva: true,
  publicidadIntervalo: 5,
  publicidadAjuste: 'cover',
  ...cambios,
});

const BASE = 'http://127.0.0.1:9/tok';
// The slide on show, by its alternative text.
const mostrado = () => document.querySelector('.publicidad img')?.getAttribute('alt');
const pasar = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('stream_base', BASE);
});
afterEach(() => vi.useRealTimers());

describe('CarruselPublicidad: tiempos', () => {
  it.each([
    [1, 3],
    [3, 3],
    [8, 8],
    [60, 60],
    [500, 120],
    [undefined, 8],
  ])('intervalo %s: cambia cada %i s', async (intervalo, segundos) => {
    render(<CarruselPublicidad ajustes={ajustes({ publicidadIntervalo: intervalo as number })} />);
    await pasar(0);
    expect(mostrado()).toBe('Título a');
    await pasar(segundos * 1000 - 1);
    expect(mostrado()).toBe('Título a');
    await pasar(1);
    expect(mostrado()).toBe('Título b');
    await pasar(segundos * 1000 * 2);
    expect(mostrado()).toBe('Título a');
  });

  it('mientras se teclea o se rueda la lista, el siguiente espera una pausa y luego cuenta su intervalo', async () => {
    render(<CarruselPublicidad ajustes={ajustes()} />);
    await pasar(4000);
    // A key every 400 ms for 3 s: the change due at 5 s waits until 1.5 s after the last one.
    for (let t = 0; t < 3000; t += 400) {
      fireEvent.keyDown(window, { key: 'ArrowDown' });
      await pasar(400);
    }
    fireEvent.wheel(window, { deltaY: 50 });
    expect(mostrado()).toBe('Título a');
    await pasar(PAUSA_TECLAS_MS - 1);
    expect(mostrado()).toBe('Título a');
    await pasar(1);
    expect(mostrado()).toBe('Título b');
    await pasar(4999);
    expect(mostrado()).toBe('Título b');
    await pasar(1);
    expect(mostrado()).toBe('Título c');
  });

  it('segundosPorAnuncio', () => {
    expect([0, 2.5, 121, NaN, null].map((v) => segundosPorAnuncio(v))).toEqual([3, 3, 120, 8, 8]);
  });

  it('sólo los activos, en orden; con uno no cambia; sin ninguno, el logo', async () => {
    const lista = [anuncio('a', { activo: false }), anuncio('b'), anuncio('c', { activo: false })];
    const { rerender } = render(<CarruselPublicidad ajustes={ajustes({ publicidades: lista })} />);
    await pasar(60_000);
    expect(mostrado()).toBe('Título b');
    rerender(<CarruselPublicidad ajustes={ajustes({ publicidades: lista.map((p) => ({ ...p, activo: false })) })} />);
    expect(document.querySelector('.publicidad .publicidad-logo')).not.toBeNull();
    expect(document.querySelector('.publicidad-texto')).toBeNull();
  });

  it('apagar la publicidad muestra el logo y detiene el reloj; al encenderla empieza donde iba', async () => {
    const { rerender } = render(<CarruselPublicidad ajustes={ajustes()} />);
    await pasar(5000);
    expect(mostrado()).toBe('Título b');
    rerender(<CarruselPublicidad ajustes={ajustes({ publicidadActiva: false })} />);
    expect(document.querySelector('.publicidad-logo')).not.toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    await pasar(20_000);
    rerender(<CarruselPublicidad ajustes={ajustes()} />);
    expect(mostrado()).toBe('Título b');
  });

  it('otro orden de los mismos anuncios vuelve al primero y reinicia el reloj', async () => {
    const { rerender } = render(<CarruselPublicidad ajustes={ajustes()} />);
    await pasar(9000);
    expect(mostrado()).toBe('Título b');
    rerender(<CarruselPublicidad ajustes={ajustes({ publicidades: [anuncio('c'), anuncio('a'), anuncio('b')] })} />);
    expect(mostrado()).toBe('Título c');
    await pasar(4999);
    expect(mostrado()).toBe('Título c');
    await pasar(1);
    expect(mostrado()).toBe('Título a');
  });

  it('cambiar el intervalo reinicia el reloj sin cambiar de anuncio', async () => {
    const { rerender } = render(<CarruselPublicidad ajustes={ajustes()} />);
    await pasar(4000);
    rerender(<CarruselPublicidad ajustes={ajustes({ publicidadIntervalo: 10 })} />);
    await pasar(9999);
    expect(mostrado()).toBe('Título a');
    await pasar(1);
    expect(mostrado()).toBe('Título b');
  });

  it('sin lista usa las tres de ejemplo; una lista vacía muestra el logo', async () => {
    const { rerender } = render(<CarruselPublicidad ajustes={ajustes({ publicidades: undefined })} />);
    expect(mostrado()).toBe('Disfruta el momento');
    expect(document.querySelector('.publicidad-imagen')!.getAttribute('src')).toBe('/publicidad/bebidas.png');
    expect(screen.getByText('Tu lugar, tu música')).toBeInTheDocument();
    rerender(<CarruselPublicidad ajustes={ajustes({ publicidades: [] })} />);
    expect(document.querySelector('.publicidad-logo')).not.toBeNull();
    expect(screen.getByRole('region', { name: 'Publicidad del establecimiento' })).toBeInTheDocument();
  });
});

describe('PiezaPublicidad', () => {
  it('una imagen importada espera la dirección del servidor de medios y se muestra codificada', async () => {
    render(<PiezaPublicidad anuncio={anuncio('x', { ruta: '/home/bar/publicidad/promo 2×1.png' })} ajuste="contain" />);
    expect(document.querySelector('.publicidad-logo')).not.toBeNull();
    await pasar(0);
    const img = document.querySelector<HTMLImageElement>('.publicidad-imagen')!;
    expect(img.getAttribute('src')).toBe(`${BASE}//home/bar/publicidad/promo%202%C3%971.png`);
    expect(img.style.objectFit).toBe('contain');
  });

  it('si su archivo se borró muestra el logo y ningún texto', async () => {
    render(<PiezaPublicidad anuncio={anuncio('x', { subtitulo: 'sub' })} />);
    await pasar(0);
    expect(screen.getByText('Título x')).toBeInTheDocument();
    fireEvent.error(document.querySelector('.publicidad-imagen')!);
    expect(document.querySelector('.publicidad-logo')).not.toBeNull();
    expect(document.querySelector('.publicidad-texto')).toBeNull();
  });

  it('una imagen propia se muestra aunque el servidor de medios no responda; sin título, "Publicidad"', async () => {
    shellFalso.fallar('stream_base', 'sin servidor');
    render(<PiezaPublicidad anuncio={anuncio('y', { ruta: '/publicidad/musica.png', titulo: '' })} />);
    await pasar(0);
    const img = document.querySelector('.publicidad-imagen')!;
    expect(img.getAttribute('src')).toBe('/publicidad/musica.png');
    expect(img.getAttribute('alt')).toBe('Publicidad');
    expect((img as HTMLImageElement).style.objectFit).toBe('cover');
  });

  it.each([
    ['/publicidad/bebidas.png', '', '/publicidad/bebidas.png'],
    ['/a/b.png', '', ''],
    ['', BASE, ''],
    ['/a/b c.png', BASE, `${BASE}//a/b%20c.png`],
  ])('urlPublicidad(%s, %s) = %s', (ruta, base, url) => {
    expect(urlPublicidad(ruta, base)).toBe(url);
  });
});
