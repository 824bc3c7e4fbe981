import { act, render } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { EstadoReproductor, Reproductor } from '../reproductor/usarReproductor';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { shellFalso } from '../pruebas/shellFalso';
import { pistaDelServidor, pistaDePrueba } from '../pruebas/pistas';
import { ColaServidor } from './ColaServidor';
import type { PedidoEntregado } from '../tipos/cobro';
import {
  candidatosAmbiente,
  entradaDePedido,
  EsperasInforme,
  informesDebidos,
  SolicitudesPedido,
  solicitudDePedido,
} from './pedidos';

// A player with the queue rules the requests rely on: play now and play next are refused while
// a start is under way, play next of the current entry and a second copy of a queued id too.
class ReproductorFalso {
  e: EstadoReproductor = {
    cola: [], indice: -1, actual: null, sonando: false, tiempo: 0, duracion: 0, volumen: 1,
    silenciado: false, aleatorio: false, repetir: 'no', error: null, errorSinVeredicto: false, errorCodigo: null, preparando: false, dejada: false,
  };
  hechos: string[] = [];
  private oyentes = new Set<() => void>();

  private cambiar(c: Partial<EstadoReproductor>) {
    this.e = { ...this.e, ...c };
    this.e.actual = this.e.cola[this.e.indice] ?? null;
    for (const f of this.oyentes) f();
  }
  escuchar = (f: () => void) => {
    this.oyentes.add(f);
    return () => void this.oyentes.delete(f);
  };
  private iniciar(indice: number) {
    this.cambiar({ indice, preparando: true, sonando: false, tiempo: 0, duracion: 0 });
  }
  tocar = (p: Pista) => {
    if (this.e.preparando) return false;
    this.hechos.push(`tocar ${p.id}`);
    const i = this.e.cola.findIndex((x) => x.id === p.id);
    if (i >= 0) this.iniciar(i);
    else {
      this.e.cola = [...this.e.cola, p];
      this.iniciar(this.e.cola.length - 1);
    }
    return true;
  };
  encolar = (p: Pista) => {
    if (this.e.cola.some((x) => x.id === p.id)) return false;
    this.hechos.push(`encolar ${p.id}`);
    this.cambiar({ cola: [...this.e.cola, p] });
    return true;
  };
  encolarVip = (p: Pista) => {
    if (this.e.preparando || this.e.actual?.id === p.id) return false;
    this.hechos.push(`vip ${p.id}`);
    const resto = this.e.cola.filter((x) => x.id !== p.id);
    const i = this.e.actual ? resto.findIndex((x) => x.id === this.e.actual!.id) : -1;
    resto.splice(i + 1, 0, p);
    this.cambiar({ cola: resto, indice: i });
    return true;
  };
  // ---- the test's side ----
  arrancado() {
    this.cambiar({ preparando: false, sonando: true, duracion: 120 });
  }
  terminado() {
    this.cambiar({ sonando: false, tiempo: this.e.duracion });
  }
  siguiente() {
    this.iniciar(this.e.indice + 1);
    this.arrancado();
  }
  ids() {
    return this.e.cola.map((p) => p.id);
  }
  // One object for the whole test whose `estado` is always the live one.
  readonly rep = Object.defineProperty(
    { tocar: this.tocar, encolar: this.encolar, encolarVip: this.encolarVip },
    'estado',
    { get: () => this.e },
  ) as unknown as Reproductor;
}

function Anfitrion(p: {
  falso: ReproductorFalso;
  ajustes: Ajustes;
  pistas: Pista[];
  fuente: 'local' | 'servidor';
  onAviso?: (texto: string) => void;
}) {
  const [, repintar] = useReducer((n: number) => n + 1, 0);
  const { falso } = p;
  useEffect(() => falso.escuchar(repintar), [falso]);
  return <ColaServidor ajustes={p.ajustes} pistas={p.pistas} rep={falso.rep} fuente={p.fuente} onAviso={p.onAviso} />;
}

const CATALOGO = [1, 2, 3].map((i) => pistaDelServidor(i));
const ajustesDe = (c: Partial<Ajustes> = {}): Ajustes => ({ ...ajustesPredeterminados(), token: 'tok', ...c });
const item = (id: unknown, i: number, extra: Record<string, unknown> = {}) => ({
  id, ruta: `/player/media?f=${i}`, titulo: `Pedida ${i}`, artista: 'Grupo', prioridad: false, sin_cobro: true, ...extra,
});

const avanzar = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

let falso: ReproductorFalso;
let items: unknown[];

async function montar(c: Partial<Ajustes> = {}, fuente: 'local' | 'servidor' = 'servidor', pistas = CATALOGO) {
  const r = render(<Anfitrion falso={falso} ajustes={ajustesDe(c)} pistas={pistas} fuente={fuente} />);
  await avanzar(0);
  return {
    ...r,
    cambiar: async (c2: Partial<Ajustes>, fuente2 = fuente) => {
      r.rerender(<Anfitrion falso={falso} ajustes={ajustesDe({ ...c, ...c2 })} pistas={pistas} fuente={fuente2} />);
      await avanzar(0);
    },
  };
}

const informes = () => shellFalso.llamadasDe('ondal_cola_estado').map((l) => [l.args.id, l.args.nuevo]);

beforeEach(() => {
  shellFalso.reiniciar();
  falso = new ReproductorFalso();
  items = [];
  shellFalso.responder('ondal_cola', () => ({ items }));
  shellFalso.responder('ondal_cola_estado', null);
  shellFalso.responder('ondal_cola_entregados', []);
  shellFalso.responder('dispositivo_kiosco', null);
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('pedidos de los clientes', () => {
  it('dos pedidos nuevos sin nada sonando: uno suena y el otro se encola; no se vuelven a ofrecer', async () => {
    items = [item(11, 1), item(12, 2)];
    await montar();
    expect(falso.hechos).toEqual(['tocar s:1#11', 'encolar s:2#12']);
    expect(falso.e.actual).toMatchObject({ titulo: 'Canción 1', sinCobro: true, pedidoId: 11, origen: 'servidor' });
    act(() => falso.arrancado());
    await avanzar(8_000);
    expect(shellFalso.llamadasDe('ondal_cola')).toHaveLength(2);
    expect(falso.hechos).toHaveLength(2);
  });

  it('con prioridad mientras una canción arranca: se rechaza y vuelve en la siguiente consulta', async () => {
    items = [item(11, 1)];
    await montar();
    items = [item(11, 1), item(12, 2), item(13, 3, { prioridad: true })];
    await avanzar(8_000);
    // Still starting: the plain request queues, the priority one waits.
    expect(falso.hechos).toEqual(['tocar s:1#11', 'encolar s:2#12']);
    act(() => falso.arrancado());
    await avanzar(8_000);
    expect(falso.hechos).toEqual(['tocar s:1#11', 'encolar s:2#12', 'vip s:3#13']);
    expect(falso.ids()).toEqual(['s:1#11', 's:3#13', 's:2#12']);
  });

  it.each<[string, unknown[], string[], Partial<Pista>]>([
    ['la misma canción dos veces son dos entradas', [item(1, 2), item(2, 2)], ['s:2#1', 's:2#2'], { titulo: 'Canción 2' }],
    [
      'una canción que no está en el catálogo entra con lo mínimo',
      [item(5, 99, { titulo: 'Nueva', artista: '' })],
      ['r:/player/media?f=99#5'],
      {
        titulo: 'Nueva', artista: 'Música', categoria: 'Música', album: '', genero: '', duracion: 0, tipo: 'audio',
        origen: 'servidor', ruta: '/player/media?f=99', portada: null, cdg: null, tamano: 0, karaoke: false,
        sinCobro: true, pedidoId: 5,
      },
    ],
    ['con su artista, sin cobro sólo si lo dice', [item(6, 98, { sin_cobro: 'sí' })], ['r:/player/media?f=98#6'],
      { artista: 'Grupo', categoria: 'Grupo', titulo: 'Pedida 98', sinCobro: false }],
    [
      'id que no es un número entero o sin ruta: se salta',
      [item('7', 1), item(7.5, 1), item(null, 1), { id: 8, titulo: 'sin ruta' }, item(9, 1, { ruta: 5 }), 'x', null, item(10, 3)],
      ['s:3#10'],
      { titulo: 'Canción 3', pedidoId: 10 },
    ],
  ])('%s', async (_, lista, ids, primera) => {
    items = lista;
    await montar();
    expect(falso.ids()).toEqual(ids);
    expect(falso.e.cola[0]).toEqual(expect.objectContaining(primera));
  });

  it.each<[string, Partial<Ajustes>, 'local' | 'servidor', unknown]>([
    ['fuente local', {}, 'local', { items: [item(1, 1)] }],
    ['sin cuenta', { token: '' }, 'servidor', { items: [item(1, 1)] }],
    ['respuesta sin items', {}, 'servidor', { pedidos: [item(1, 1)] }],
    ['respuesta nula', {}, 'servidor', null],
  ])('%s: nada entra a la cola', async (_, ajustes, fuente, respuesta) => {
    shellFalso.responder('ondal_cola', respuesta);
    await montar(ajustes, fuente);
    await avanzar(8_000);
    expect(falso.hechos).toEqual([]);
  });

  it('una consulta fallida no muestra nada y la siguiente sí entrega', async () => {
    shellFalso.fallar('ondal_cola', 'No se pudo conectar con el servidor: x');
    await montar();
    shellFalso.responder('ondal_cola', { items: [item(3, 3)] });
    await avanzar(8_000);
    expect(falso.hechos).toEqual(['tocar s:3#3']);
  });

  it('el conjunto de entregados sobrevive a un cambio de cuenta', async () => {
    items = [item(4, 1)];
    const { cambiar } = await montar();
    await cambiar({ token: 'otro' });
    expect(shellFalso.llamadasDe('ondal_cola')).toHaveLength(2);
    expect(falso.hechos).toEqual(['tocar s:1#4']);
  });
});

describe('informes al servidor', () => {
  it('al dejar una canción pedida por otra: "tocada" y luego "sonando"; una que no es pedido no se informa', async () => {
    items = [item(21, 1), item(22, 2)];
    await montar();
    act(() => falso.arrancado());
    expect(informes()).toEqual([[21, 'sonando']]);
    act(() => falso.siguiente());
    expect(informes()).toEqual([[21, 'sonando'], [21, 'tocada'], [22, 'sonando']]);
    act(() => {
      falso.encolar(pistaDePrueba(5));
      falso.siguiente();
    });
    expect(informes()).toEqual([[21, 'sonando'], [21, 'tocada'], [22, 'sonando'], [22, 'tocada']]);
  });

  // The back end's list of requests played here, as ondal_cola_estado keeps it: each report
  // noted before it goes out, accepted when the server answers, gone with an accepted end.
  function backEndDePedidos(lista: PedidoEntregado[]) {
    const inicio = Date.now();
    const estado = { caido: false, horas: [] as number[] };
    shellFalso.responder('ondal_cola_entregados', () => lista.map((p) => ({ ...p })));
    shellFalso.responder('ondal_cola_estado', ({ id, nuevo }: Record<string, unknown>) => {
      estado.horas.push(Date.now() - inicio);
      let p = lista.find((x) => x.id === id);
      if (!p) lista.push((p = { id: id as number, estado: nuevo as string, informado: false }));
      Object.assign(p, { estado: nuevo, informado: false });
      if (estado.caido) throw 'El servidor respondió 500.';
      if (nuevo === 'sonando') p.informado = true;
      else lista.splice(lista.indexOf(p), 1);
      return null;
    });
    return estado;
  }

  it('un informe rechazado sale otra vez en las consultas, con pausas que crecen, hasta que el servidor lo toma', async () => {
    const back = backEndDePedidos([]);
    back.caido = true;
    items = [item(31, 1)];
    await montar();
    act(() => falso.arrancado());
    await avanzar(100_000);
    expect(back.horas).toEqual([0, 8_000, 24_000, 56_000]);
    back.caido = false;
    await avanzar(600_000);
    expect(back.horas).toEqual([0, 8_000, 24_000, 56_000, 120_000]);
    expect(informes().every(([id, nuevo]) => id === 31 && nuevo === 'sonando')).toBe(true);
    expect(falso.hechos).toEqual(['tocar s:1#31']);
  });

  it('tras reiniciar, lo que la rockola ya tocó no vuelve a sonar aunque el servidor lo siga listando; su final pendiente sale', async () => {
    backEndDePedidos([
      { id: 41, estado: 'sonando', informado: true },
      { id: 42, estado: 'tocada', informado: false },
    ]);
    items = [item(41, 1, { sin_cobro: false }), item(42, 2, { sin_cobro: false }), item(43, 3)];
    await montar();
    act(() => falso.arrancado());
    expect(falso.hechos).toEqual(['tocar s:3#43']);
    expect(informes()).toEqual([[41, 'tocada'], [42, 'tocada'], [43, 'sonando']]);
    await avanzar(60_000);
    expect(falso.hechos).toEqual(['tocar s:3#43']);
    expect(informes()).toHaveLength(3);
  });

  // A start cut before it sounded (the program lost during the charge) leaves no report: the
  // server still has the request, and the next run plays it.
  it('"sonando" sale cuando el arranque de la pedida se completa, no mientras se cobra', async () => {
    const back = backEndDePedidos([]);
    items = [item(61, 1, { sin_cobro: false }), item(62, 2, { sin_cobro: false })];
    await montar();
    expect(falso.hechos).toEqual(['tocar s:1#61', 'encolar s:2#62']);
    await avanzar(20_000);
    expect(informes()).toEqual([]);
    expect(back.horas).toEqual([]);
    act(() => falso.arrancado());
    expect(informes()).toEqual([[61, 'sonando']]);
    // Stopped and playing again: still the same report.
    act(() => falso.terminado());
    act(() => falso.arrancado());
    expect(informes()).toEqual([[61, 'sonando']]);
    act(() => falso.siguiente());
    expect(informes()).toEqual([[61, 'sonando'], [61, 'tocada'], [62, 'sonando']]);
  });

  it('una lista que no se pudo guardar se le dice al encargado una vez', async () => {
    // The back end answers true once per failure.
    const respuestas = [false, true, false, false];
    shellFalso.responder('ondal_cola_sin_guardar', () => respuestas.shift() ?? false);
    const avisos: string[] = [];
    render(<Anfitrion falso={falso} ajustes={ajustesDe()} pistas={CATALOGO} fuente="servidor" onAviso={(t) => avisos.push(t)} />);
    await avanzar(30_000);
    expect(shellFalso.llamadasDe('ondal_cola_sin_guardar')).toHaveLength(4);
    // In the same words as the first screen's notice (ajustes/archivosApartados.tsx).
    expect(avisos).toEqual([
      'No se puede guardar la lista de pedidos de los clientes ya tocados: si RukCantarel se reinicia, alguno podría ' +
        'volver a sonar, pero no se cobrará otra vez. Avisa al encargado.',
    ]);
  });

  it('tras recargar la página, la pedida que sigue sonando y la que espera en la cola no se vuelven a entregar', async () => {
    backEndDePedidos([{ id: 51, estado: 'sonando', informado: false }]);
    const sonando = entradaDePedido(item(51, 1), CATALOGO)!;
    const esperando = entradaDePedido(item(52, 2), CATALOGO)!;
    falso.e = { ...falso.e, cola: [sonando, esperando], indice: 0, actual: sonando, sonando: true, duracion: 120 };
    items = [item(51, 1), item(52, 2)];
    await montar();
    await avanzar(60_000);
    expect(falso.hechos).toEqual([]);
    expect(informes()).toEqual([[51, 'sonando']]);
  });
});

describe('solicitud del cobro de un pedido', () => {
  it('sale del pedido mismo: igual en cada ejecución, distinta por servidor, cuenta y pedido', async () => {
    const a = await solicitudDePedido('https://ondal.example/', 'bar', 17);
    // The form every request id has: the server refuses any other.
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await solicitudDePedido(' HTTPS://ondal.example ', 'bar', 17)).toBe(a);
    const otras = await Promise.all([
      solicitudDePedido('https://otro.example', 'bar', 17),
      solicitudDePedido('https://ondal.example', 'admin', 17),
      solicitudDePedido('https://ondal.example', 'bar', 18),
    ]);
    expect(new Set([a, ...otras]).size).toBe(4);
  });

  it('el primer arranque de un pedido y sus reintentos la usan; volver a tocarlo es un cobro nuevo', async () => {
    const s = new SolicitudesPedido();
    const pedida = entradaDePedido(item(17, 1, { sin_cobro: false }), CATALOGO)!;
    const propia = await solicitudDePedido('https://ondal.example', 'bar', 17);
    expect(await s.para(pedida, 'inicio-1', 'https://ondal.example', 'bar')).toBe(propia);
    expect(await s.para(pedida, 'inicio-1', 'https://ondal.example', 'bar')).toBe(propia);
    expect(await s.para(pedida, 'inicio-2', 'https://ondal.example', 'bar')).toBe('inicio-2');
    // A page that came back retries the first start under the player's same id.
    expect(await new SolicitudesPedido().para(pedida, 'inicio-1', 'https://ondal.example', 'bar')).toBe(propia);
    expect(await s.para(CATALOGO[0], 'inicio-3', 'https://ondal.example', 'bar')).toBe('inicio-3');
  });
});

describe('pausas entre informes', () => {
  it('8 s tras el primer fallo, el doble cada vez, nunca más de 5 min; ninguno con uno en camino', () => {
    const e = new EsperasInforme();
    let t = 0;
    for (const espera of [8_000, 16_000, 32_000, 64_000, 128_000, 256_000, 300_000, 300_000]) {
      e.empieza(7, 'tocada', t);
      expect(e.toca(7, 'tocada', t + 999_999)).toBe(false);
      t += 5_000;
      e.termina(7, 'tocada', false, t);
      expect(e.toca(7, 'tocada', t + espera - 1)).toBe(false);
      expect(e.toca(7, 'tocada', t + espera)).toBe(true);
      t += espera;
    }
    expect(e.toca(7, 'sonando', t)).toBe(true);
  });

  it('un estado nuevo empieza de cero; la respuesta tardía del anterior no cuenta; uno aceptado no se repite', () => {
    const e = new EsperasInforme();
    e.empieza(7, 'sonando', 0);
    e.empieza(7, 'tocada', 10);
    e.termina(7, 'sonando', true, 20);
    expect(e.toca(7, 'tocada', 30)).toBe(false);
    e.termina(7, 'tocada', true, 40);
    expect(e.toca(7, 'tocada', 1_000_000)).toBe(false);
  });

  it.each<[string, PedidoEntregado, number | null, string | null]>([
    ['sonando aceptada que ya no suena: tocada', { id: 1, estado: 'sonando', informado: true }, null, 'tocada'],
    ['sonando sin aceptar que ya no suena: tocada', { id: 1, estado: 'sonando', informado: false }, 2, 'tocada'],
    ['sonando aceptada que sigue sonando: nada', { id: 1, estado: 'sonando', informado: true }, 1, null],
    ['sonando sin aceptar que sigue sonando: sonando', { id: 1, estado: 'sonando', informado: false }, 1, 'sonando'],
    ['tocada sin aceptar: tocada', { id: 1, estado: 'tocada', informado: false }, null, 'tocada'],
    ['omitida sin aceptar: omitida', { id: 1, estado: 'omitida', informado: false }, null, 'omitida'],
  ])('%s', (_, entregado, actual, debido) => {
    const pista = actual === null ? null : { ...pistaDelServidor(1), pedidoId: actual };
    expect(informesDebidos([entregado], pista, new EsperasInforme(), 0)).toEqual(debido ? [[1, debido]] : []);
  });
});

describe('música ambiente', () => {
  const conAmbiente = { ambienteActivo: true };

  it('la primera elige al menos 12 s después del tick que halló la rockola ociosa, sin cobro', async () => {
    await montar(conAmbiente, 'servidor', [...CATALOGO, pistaDelServidor(4, { tipo: 'video' }), pistaDePrueba(9)]);
    // Ticks at 3 s (idle from here), 6, 9, 12: not yet.
    await avanzar(14_999);
    expect(falso.hechos).toEqual([]);
    await avanzar(1);
    expect(falso.hechos).toHaveLength(1);
    expect(falso.e.actual).toMatchObject({ origen: 'servidor', tipo: 'audio', sinCobro: true });
    expect(falso.e.actual!.id).toMatch(new RegExp(`^s:[123]#amb${Date.now()}$`));
  });

  it('mientras suena, o con canciones por delante, no hay ambiente', async () => {
    items = [item(1, 1), item(2, 2)];
    await montar(conAmbiente);
    act(() => falso.arrancado());
    await avanzar(30_000);
    act(() => falso.terminado());
    // Ended, but a song is still waiting in the queue.
    await avanzar(30_000);
    expect(falso.hechos).toEqual(['tocar s:1#1', 'encolar s:2#2']);
    act(() => {
      falso.siguiente();
      falso.terminado();
    });
    await avanzar(15_000);
    expect(falso.hechos).toHaveLength(3);
    expect(falso.hechos[2]).toMatch(/^tocar s:[123]#amb/);
  });

  it.each<[string, Partial<Ajustes>, 'local' | 'servidor']>([
    ['apagada', {}, 'servidor'],
    ['con la fuente local', conAmbiente, 'local'],
  ])('%s no toca nada', async (_, ajustes, fuente) => {
    await montar(ajustes, fuente);
    await avanzar(60_000);
    expect(falso.hechos).toEqual([]);
  });

  it.each<[string, string, string[]]>([
    ['sin género, todas las del servidor en audio', '', ['a', 'b', 'c', 'roto']],
    ['el género filtra por su carpeta; una ruta que no se decodifica no entra', ' Cumbia ', ['a', 'c']],
    ['un género sin canciones deja todas', 'Polka', ['a', 'b', 'c', 'roto']],
  ])('%s', (_, genero, ids) => {
    const pistas = [
      pistaDelServidor(1, { id: 'a', ruta: '/player/media?f=musica%2FCumbia%2FX%2F1.mp3' }),
      pistaDelServidor(2, { id: 'b', ruta: '/player/media?f=musica%2FRock%2FCumbia.mp3' }),
      pistaDelServidor(3, { id: 'c', ruta: '/player/media?f=musica/Cumbia/Y/3.mp3' }),
      pistaDelServidor(4, { id: 'roto', ruta: '/player/media?f=musica%2FCumbia%2F%E0%A4%A.mp3' }),
      pistaDelServidor(5, { id: 'video', tipo: 'video', ruta: '/player/media?f=musica%2FCumbia%2Fv.mp4' }),
      pistaDePrueba(6, { id: 'local', ruta: '/m/Cumbia/6.mp3' }),
    ];
    expect(candidatosAmbiente(pistas, genero).map((p) => p.id)).toEqual(ids);
  });
});

describe('bandera de quiosco', () => {
  const enviados = () => shellFalso.llamadasDe('dispositivo_kiosco').map((l) => l.args.activar);

  it.each<[string, boolean[], boolean[]]>([
    ['apagada sola nunca se manda', [false, false], []],
    ['encendida al arrancar, luego apagada una vez', [true, false, false], [true, false]],
    ['se enciende después', [false, true, true, false], [true, false]],
  ])('%s', async (_, valores, esperados) => {
    const { cambiar } = await montar({ kiosco: valores[0] });
    for (const v of valores.slice(1)) await cambiar({ kiosco: v, volumen: Math.random() });
    expect(enviados()).toEqual(esperados);
  });

  it('un fallo cuenta como enviado', async () => {
    shellFalso.fallar('dispositivo_kiosco', 'x');
    const { cambiar } = await montar({ kiosco: true });
    await cambiar({ kiosco: false });
    await cambiar({ kiosco: false, volumen: 0.3 });
    expect(enviados()).toEqual([true, false]);
  });
});
