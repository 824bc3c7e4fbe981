import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { EVENTO_ANUNCIO, EVENTO_ATAJO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { usarTeclasGlobales } from '../app/usarTeclasGlobales';
import { shellFalso } from '../pruebas/shellFalso';
import { AnuncioPantalla } from './AnuncioPantalla';
import { CodigoPedidos } from './CodigoPedidos';

describe('anuncio en pantalla', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const avanzar = (ms: number) =>
    act(async () => {
      vi.advanceTimersByTime(ms);
    });
  const anunciar = async (extra: Record<string, unknown>) => {
    const fin = vi.fn();
    await act(async () => eventoEmitir(EVENTO_ANUNCIO, { url: 'https://ads.example/1.png', duracion: 4, titulo: 'Promo', ...extra, fin }));
    return fin;
  };

  it('se muestra sus segundos, con su barra, y entonces termina la espera', async () => {
    render(<AnuncioPantalla />);
    const fin = await anunciar({});
    const capa = screen.getByRole('img', { name: 'Promo' });
    expect(capa).toHaveClass('anuncio-pantalla');
    expect(capa.querySelector('img')!.getAttribute('src')).toBe('https://ads.example/1.png');
    expect((capa.querySelector('.anuncio-barra') as HTMLElement).style.animationDuration).toBe('4s');
    await avanzar(3_999);
    expect(fin).not.toHaveBeenCalled();
    await avanzar(1);
    expect(fin).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('img')).toBeNull();
  });

  it('otro anuncio reemplaza al primero y empieza su propio tiempo; sin título dice "Anuncio"', async () => {
    render(<AnuncioPantalla />);
    const primero = await anunciar({});
    await avanzar(3_000);
    const segundo = await anunciar({ titulo: '', duracion: 2 });
    expect(screen.getByRole('img', { name: 'Anuncio' })).toBeInTheDocument();
    await avanzar(1_999);
    expect(segundo).not.toHaveBeenCalled();
    await avanzar(1);
    expect(segundo).toHaveBeenCalledTimes(1);
    expect(primero).not.toHaveBeenCalled();
  });

  it('mientras se ve sólo actúan las teclas del operador, y una moneda va a la ventana', async () => {
    const teclado = { ...ajustesPredeterminados().teclado, asignaciones: { monedero1: 'Digit1' } };
    const cambiarVista = vi.fn();
    function Rockola() {
      usarTeclasGlobales('cantarel', cambiarVista, { ...ajustesPredeterminados(), teclado });
      return <AnuncioPantalla teclado={teclado} />;
    }
    // The jukebox's operations, which hear the actions.
    const anunciadas: string[] = [];
    const quitar = eventoEscuchar(EVENTO_ATAJO, (a) => anunciadas.push(a));
    shellFalso.reiniciar();
    shellFalso.responder('moneda_guardar', null);
    const tecla = (code: string, key = code) => fireEvent.keyDown(document.activeElement ?? document.body, { code, key });
    try {
      render(<Rockola />);
      await anunciar({});
      tecla('ArrowDown');
      tecla('Enter');
      tecla('KeyP', 'p');
      tecla('Escape');
      tecla('Digit1', '1');
      tecla('KeyH', 'h');
      tecla('KeyM', 'm');
      expect(anunciadas).toEqual(['historial']);
      // A coin key the window let through (it took the keys as text a moment ago) is its all the same.
      expect(shellFalso.llamadasDe('moneda_guardar').map((l) => l.args)).toEqual([{ canal: 1 }]);
      expect(cambiarVista).toHaveBeenCalledWith('ajustes');
      await avanzar(4_000);
      expect(screen.queryByRole('img')).toBeNull();
      tecla('ArrowDown');
      expect(anunciadas).toEqual(['historial', 'bajar']);
    } finally {
      quitar();
    }
  });

  it.each<[string, Record<string, unknown>]>([
    ['una imagen que no carga', {}],
    ['sin duración numérica', { duracion: 'cuatro' }],
  ])('%s termina al instante', async (caso, extra) => {
    render(<AnuncioPantalla />);
    const fin = await anunciar(extra);
    if (caso.startsWith('una imagen')) fireEvent.error(document.querySelector('.anuncio-pantalla img')!);
    else await avanzar(0);
    expect(fin).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('img')).toBeNull();
  });
});

describe('código de pedidos', () => {
  it('dibuja la dirección como PNG, con su texto', async () => {
    const { rerender } = render(<CodigoPedidos url="https://bar.example/pedir/1" />);
    const codigo = await screen.findByRole('img', { name: 'Código QR para pedir canciones desde tu celular' });
    expect(codigo).toHaveClass('kv-qr-pedidos');
    expect(codigo.querySelector('img')!.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(codigo.textContent).toBe('PIDE TU CANCIÓNEscanea con tu celular');
    const primera = codigo.querySelector('img')!.getAttribute('src');
    rerender(<CodigoPedidos url="https://bar.example/pedir/2" />);
    await waitFor(() => expect(document.querySelector('.kv-qr-pedidos img')?.getAttribute('src')).not.toBe(primera));
  });
});
