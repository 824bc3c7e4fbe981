import { shellFalso } from '../pruebas/shellFalso';
import { EVENTO_ANUNCIO, eventoEscuchar, type DetalleAnuncio } from '../comun/eventos';
import { anunciosDeRespuesta, espacioPublicidadServidor, publicidadServidorReiniciar } from './publicidadServidor';

const anuncio = (n: number, extra: Record<string, unknown> = {}) => ({
  url: `https://ads.example/${n}.png`, duracion: 2, titulo: `A${n}`, ...extra,
});

let vistos: DetalleAnuncio[] = [];
let dejar: () => void = () => {};
beforeEach(() => {
  shellFalso.reiniciar();
  publicidadServidorReiniciar();
  vistos = [];
  // Every advertisement ends as soon as it shows, as an overlay whose image failed would.
  dejar = eventoEscuchar(EVENTO_ANUNCIO, (d) => {
    vistos.push(d);
    d.fin();
  });
});
afterEach(() => {
  dejar();
  vi.useRealTimers();
});

async function espacios(n: number): Promise<(string | null)[]> {
  const salida: (string | null)[] = [];
  for (let i = 0; i < n; i++) {
    const antes = vistos.length;
    await espacioPublicidadServidor();
    salida.push(vistos.length > antes ? (vistos.at(-1)!.titulo as string) : null);
  }
  return salida;
}

describe('espacio de publicidad', () => {
  it.each<[string, unknown, (string | null)[]]>([
    ['cada 1', { cada: 1, anuncios: [anuncio(1), anuncio(2)] }, [null, 'A1', 'A2', 'A1', 'A2']],
    ['cada 3', { cada: 3, anuncios: [anuncio(1), anuncio(2)] }, [null, null, null, 'A1', null, null, 'A2']],
    ['cada 0', { cada: 0, anuncios: [anuncio(1)] }, [null, null, null]],
    ['cada no numérico', { cada: '2', anuncios: [anuncio(1)] }, [null, null, null]],
    ['sólo http', { cada: 1, anuncios: [anuncio(1, { url: 'http://ads.example/1.png' }), { url: 'HTTPS://x/2.png' }] }, [null, null, null]],
    ['sin lista', { cada: 1 }, [null, null]],
  ])('%s', async (_, respuesta, esperado) => {
    shellFalso.responder('ondal_anuncios', respuesta);
    expect(await espacios(esperado.length)).toEqual(esperado);
  });

  it('deja fuera lo que no es https y conserva lo demás de cada anuncio', () => {
    expect(
      anunciosDeRespuesta({
        cada: 2,
        anuncios: [anuncio(1, { extra: { a: 1 } }), anuncio(2, { url: 'http://x/2.png' }), { url: 7 } as never, null as never],
      }),
    ).toEqual({ cada: 2, anuncios: [anuncio(1, { extra: { a: 1 } })] });
  });

  it('la lista dura 5 minutos; la rotación sigue al renovarla y el contador no vuelve a cero', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    shellFalso.responder('ondal_anuncios', { cada: 1, anuncios: [anuncio(1), anuncio(2)] });
    expect(await espacios(2)).toEqual([null, 'A1']);
    vi.setSystemTime(Date.now() + 299_999);
    shellFalso.responder('ondal_anuncios', { cada: 2, anuncios: [anuncio(3), anuncio(4), anuncio(5)] });
    expect(await espacios(1)).toEqual(['A2']);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(1);
    vi.setSystemTime(Date.now() + 1);
    // Slot 4: 3 is not a multiple of 2; slot 5 takes the third entry (rotation at 2).
    expect(await espacios(2)).toEqual([null, 'A5']);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(2);
  });

  it('sin lista, un fallo no vuelve a preguntar hasta un minuto después; con lista, el siguiente espacio pregunta', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    shellFalso.fallar('ondal_anuncios', 'Primero conecta tu cuenta del servidor en Ajustes.');
    expect(await espacios(2)).toEqual([null, null]);
    vi.setSystemTime(Date.now() + 59_999);
    await espacios(1);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(1);
    shellFalso.responder('ondal_anuncios', { cada: 1, anuncios: [anuncio(1)] });
    vi.setSystemTime(Date.now() + 1);
    expect(await espacios(1)).toEqual(['A1']);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(2);
    // A stale list that fails to refresh stays as it was, and the next slot asks again.
    vi.setSystemTime(Date.now() + 300_000);
    shellFalso.fallar('ondal_anuncios', 'No se pudo conectar con el servidor: x');
    expect(await espacios(2)).toEqual(['A1', 'A1']);
    expect(shellFalso.llamadasDe('ondal_anuncios')).toHaveLength(4);
  });
});

describe('la espera del anuncio', () => {
  const sinTerminar = () => {
    dejar();
    dejar = eventoEscuchar(EVENTO_ANUNCIO, (d) => vistos.push(d));
  };

  it.each<[string, unknown, number]>([
    ['duracion 4: 7 s', 4, 7000],
    ['sin duración numérica: al instante', '4', 0],
  ])('sin fin, el espacio termina a los segundos del anuncio más 3 (%s)', async (_, duracion, ms) => {
    sinTerminar();
    vi.useFakeTimers();
    shellFalso.responder('ondal_anuncios', { cada: 1, anuncios: [anuncio(1, { duracion })] });
    await espacioPublicidadServidor();
    let listo = false;
    const espera = espacioPublicidadServidor().then(() => {
      listo = true;
    });
    await vi.advanceTimersByTimeAsync(Math.max(0, ms - 1));
    expect(vistos).toHaveLength(1);
    expect(vistos[0]).toMatchObject({ titulo: 'A1', url: 'https://ads.example/1.png' });
    if (ms > 0) expect(listo).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await espera;
    expect(listo).toBe(true);
  });

  it('fin termina la espera antes de tiempo', async () => {
    sinTerminar();
    vi.useFakeTimers();
    shellFalso.responder('ondal_anuncios', { cada: 1, anuncios: [anuncio(1, { duracion: 30 })] });
    await espacioPublicidadServidor();
    const espera = espacioPublicidadServidor();
    await vi.advanceTimersByTimeAsync(10);
    vistos[0].fin();
    await espera;
  });
});
