import { textoProgreso, canalProgreso, type Progreso } from './progreso';

const p = (actual: number, total: number | null, unidad: string): Progreso => ({ fase: 'x', actual, total, unidad });

describe('textoProgreso', () => {
  it.each([
    [p(0, null, 'bytes'), 'Preparando…'],
    [p(0, 0, 'archivos'), 'Preparando…'],
    [p(0, null, ''), 'Preparando…'],
    [p(5, null, 'bytes'), '0 KB recibidos'],
    [p(1_048_575, null, 'bytes'), '1024 KB recibidos'],
    [p(1_048_576, null, 'bytes'), '1.0 MB recibidos'],
    [p(1536, null, 'bytes'), '2 KB recibidos'],
    [p(1_572_864, 12_345_678, 'bytes'), '1.5 MB de 11.8 MB'],
    [p(340, null, 'archivos'), '340 archivos'],
    [p(12_500, 20_000, 'canciones'), '12,500 de 20,000 canciones'],
    [p(7, 0, 'canciones'), '7 canciones'],
    [p(1_234_567, null, 'canciones'), '1,234,567 canciones'],
  ])('%o → %s', (progreso, esperado) => {
    expect(textoProgreso(progreso)).toBe(esperado);
  });
});

describe('canalProgreso', () => {
  it('entrega en orden del remitente aunque lleguen desordenados', () => {
    const vistos: number[] = [];
    const canal = canalProgreso((m) => vistos.push(m.actual));
    canal.recibir(1, p(2, null, ''));
    canal.recibir(2, p(3, null, ''));
    expect(vistos).toEqual([]);
    canal.recibir(0, p(1, null, ''));
    expect(vistos).toEqual([1, 2, 3]);
  });

  it('un manejador que falla no detiene los mensajes siguientes', () => {
    vi.useFakeTimers();
    try {
      const vistos: number[] = [];
      const canal = canalProgreso((m) => {
        vistos.push(m.actual);
        if (m.actual === 1) throw new Error('fallo del manejador');
      });
      canal.recibir(1, p(2, null, ''));
      canal.recibir(0, p(1, null, ''));
      expect(vistos).toEqual([1, 2]);
      expect(() => vi.runAllTimers()).toThrow('fallo del manejador');
    } finally {
      vi.useRealTimers();
    }
  });

  it('sin manejador descarta los mensajes y cada llamada tiene su canal', () => {
    const a = canalProgreso();
    const b = canalProgreso();
    expect(a.id).not.toBe(b.id);
    expect(() => a.recibir(0, p(1, null, ''))).not.toThrow();
  });
});
