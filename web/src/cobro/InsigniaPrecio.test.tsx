import { act, render, screen } from '@testing-library/react';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import { InsigniaPrecio, textoMonto, textoPrecio, textoSaldo, type PropsInsigniaPrecio } from './InsigniaPrecio';

const tarifas = (t: Partial<Tarifas> = {}): Tarifas => ({
  costoCredito: 2, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: false, ...t,
});

describe('textoPrecio', () => {
  it.each<[number, string, Tarifas | null, string]>([
    [1, 'creditos', null, '1 crédito'],
    [0, 'creditos', null, '0 créditos'],
    [2, 'creditos', null, '2 créditos'],
    [12345, 'creditos', null, '12,345 créditos'],
    [2, 'otra', tarifas(), '2 créditos'],
    [2, 'mxn', tarifas(), '$5.00 MXN'],
    [3, 'mxn', tarifas({ denominacionMoneda: 12500, valorMoneda: 1 }), '$37,500.00 MXN'],
    [1, 'mxn', tarifas({ denominacionMoneda: 0.5, valorMoneda: 3 }), '$0.17 MXN'],
    [2, 'mxn', null, '— MXN'],
    [2, 'mxn', tarifas({ moneda: 'USD' }), '— MXN'],
    [2, 'mxn', tarifas({ moneda: 'mxn' }), '— MXN'],
    [2, 'mxn', tarifas({ valorMoneda: 0 }), '— MXN'],
    [2, 'mxn', tarifas({ denominacionMoneda: 0 }), '— MXN'],
    [2, 'mxn', tarifas({ denominacionMoneda: null as unknown as number }), '— MXN'],
  ])('%d en %s con %o: %s', (cantidad, unidad, t, texto) => {
    expect(textoPrecio(cantidad, unidad, t).replace(/\u00a0/g, ' ')).toBe(texto);
  });
});

describe('textoMonto', () => {
  // The balance and the cost of a play in the prices' unit; credits when pesos cannot be said.
  it.each<[number, string | undefined, Tarifas | null, string]>([
    [1, 'creditos', tarifas(), '1 crédito'],
    [12345, undefined, null, '12,345 créditos'],
    [100, 'mxn', tarifas({ denominacionMoneda: 1000, valorMoneda: 1 }), '$100,000.00 MXN'],
    [2, 'mxn', null, '2 créditos'],
    [2, 'mxn', tarifas({ moneda: 'USD' }), '2 créditos'],
  ])('%d en %s con %o: %s', (cantidad, unidad, t, texto) => {
    expect(textoMonto(cantidad, unidad, t).replace(/\u00a0/g, ' ')).toBe(texto);
  });
});

describe('textoSaldo', () => {
  // The server away at start: the balance is unknown, never 0.
  it.each<[number | null, string | undefined, Tarifas | null, string]>([
    [null, 'creditos', null, '— créditos'],
    [null, 'mxn', tarifas(), '— MXN'],
    [null, 'mxn', null, '— créditos'],
    [0, 'creditos', null, '0 créditos'],
    [10, 'mxn', tarifas(), '$25.00 MXN'],
  ])('%o en %s con %o: %s', (creditos, unidad, t, texto) => {
    expect(textoSaldo(creditos, unidad, t).replace(/\u00a0/g, ' ')).toBe(texto);
  });
});

describe('InsigniaPrecio', () => {
  const props = (cambios: Partial<PropsInsigniaPrecio> = {}, ajustes: Partial<Ajustes> = {}): PropsInsigniaPrecio => ({
    ajustes: { ...ajustesPredeterminados(), cobrarCredito: true, ...ajustes },
    tarifas: tarifas(),
    creditos: 12345,
    costo: 2,
    local: false,
    pistas: 0,
    activa: true,
    ...cambios,
  });
  const texto = () => document.querySelector('.kv-estado')!.textContent;
  const precios = () => screen.queryByRole('group')?.getAttribute('aria-label') ?? null;

  const avanzar = (ms: number) =>
    act(async () => {
      vi.advanceTimersByTime(ms);
    });

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, unknown, (string | null)[]]>([
    // What shows now, after 5 s, after 10 s, after 300 s and after 600 s.
    ['5 s', 5, ['precios', 'saldo', 'precios', 'precios', 'precios']],
    ['sin periodo: 5 s', undefined, ['precios', 'saldo', 'precios', 'precios', 'precios']],
    ['0: sólo el saldo', 0, ['saldo', 'saldo', 'saldo', 'saldo', 'saldo']],
    ['400 se toma como 300', 400, ['precios', 'precios', 'precios', 'saldo', 'precios']],
  ])('periodo %s', async (_, periodo, esperado) => {
    render(<InsigniaPrecio {...props({}, { precioDuracionSegundos: periodo as number })} />);
    const visto = () => (precios() ? 'precios' : 'saldo');
    const vistos = [visto()];
    for (const ms of [5_000, 5_000, 290_000, 300_000]) {
      await avanzar(ms);
      vistos.push(visto());
    }
    expect(vistos).toEqual(esperado);
  });

  it('precios, saldo y biblioteca local con sus textos', async () => {
    const { rerender } = render(<InsigniaPrecio {...props()} />);
    expect(precios()).toBe('Precio canción 2 créditos. Precio video 2 créditos.');
    expect(texto()).toBe('Precio canción2 créditosPrecio video2 créditos');
    await avanzar(5_000);
    expect(document.querySelector('.kv-marca')!.textContent).toBe('12,345 créditos');
    rerender(<InsigniaPrecio {...props({ creditos: 1 })} />);
    expect(texto()).toBe('1 crédito');
    // Any change of source, period or display starts again on the prices.
    rerender(<InsigniaPrecio {...props({ creditos: 1 }, { precioDuracionSegundos: 6 })} />);
    expect(precios()).not.toBeNull();
    rerender(<InsigniaPrecio {...props({}, { cobrarCredito: false, precioUnidad: 'mxn' })} />);
    expect(precios()).toBe('Precio canción $0.00 MXN. Precio video $0.00 MXN.');
    rerender(<InsigniaPrecio {...props({ local: true, pistas: 12345 })} />);
    expect(texto()).toBe('LOCAL · 12,345 pistas');
    rerender(<InsigniaPrecio {...props({ local: true, pistas: 1 })} />);
    expect(texto()).toBe('LOCAL · 1 pista');
  });

  it('en pesos, el saldo también va en pesos', async () => {
    render(<InsigniaPrecio {...props({ creditos: 8 }, { precioUnidad: 'mxn', precioDuracionSegundos: 0 })} />);
    expect(texto()!.replace(/\u00a0/g, ' ')).toBe('$20.00 MXN');
  });

  it('con la vista tapada se queda en los precios', async () => {
    render(<InsigniaPrecio {...props({ activa: false })} />);
    await avanzar(60_000);
    expect(precios()).not.toBeNull();
  });
});
