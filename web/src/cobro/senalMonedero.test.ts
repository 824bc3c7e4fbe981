import { shellFalso } from '../pruebas/shellFalso';
import { creditosFijar, cuentaEstado, cuentaReiniciar, tarifasFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import { crearSenalMonedero, type AccionMonedero } from './senalMonedero';

let reloj = 0;
let avisos: string[] = [];
const senal = (token = 'tok') =>
  crearSenalMonedero({ ahora: () => reloj, token: () => token, intervalo: () => 250, aviso: (t) => avisos.push(t) });

beforeEach(() => {
  shellFalso.reiniciar();
  cuentaReiniciar();
  reloj = 0;
  avisos = [];
});

describe('señales del monedero', () => {
  it.each<[string, [AccionMonedero, number][], number[]]>([
    ['un canal a 0, 100, 200 y 300 ms cuenta dos', [['monedero1', 0], ['monedero1', 100], ['monedero1', 200], ['monedero1', 300]], [1, 1]],
    ['dos canales a 10 ms cuentan los dos', [['monedero1', 0], ['monedero2', 10]], [1, 2]],
    ['justo a 250 ms cuenta', [['monedero2', 0], ['monedero2', 249], ['monedero2', 250]], [2, 2]],
  ])('%s', async (_, senales, canales) => {
    shellFalso.responder('ondal_moneda_teclado', (a: Record<string, unknown>) => ({ agregado: 4, creditos: 4 * (a.canal as number) }));
    const s = senal();
    for (const [accion, t] of senales) {
      reloj = t;
      s(accion);
    }
    await shellFalso.esperar();
    const llamadas = shellFalso.llamadasDe('ondal_moneda_teclado');
    expect(llamadas.map((l) => l.args.canal)).toEqual(canales);
    expect(new Set(llamadas.map((l) => l.args.solicitud)).size).toBe(canales.length);
  });

  it('una petición tras otra, en orden; la que falla no detiene a la siguiente y nada se reenvía', async () => {
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    s('monedero1');
    reloj = 10;
    s('monedero2');
    reloj = 300;
    s('monedero1');
    await shellFalso.esperar();
    // The second waits for the first to settle.
    expect(retenidas).toHaveLength(1);
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    expect(retenidas).toHaveLength(2);
    expect(retenidas[1].args.canal).toBe(2);
    await retenidas[1].rechazar('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137');
    expect(retenidas).toHaveLength(3);
    await retenidas[2].resolver({ agregado: 8, creditos: 12345 });
    expect(avisos).toEqual([
      'Monedero 1: +4 créditos · Saldo 104',
      'Sin conexión con el servidor: la moneda no se registró. Avisa al encargado.',
      'Monedero 1: +8 créditos · Saldo 12,345',
    ]);
    expect(cuentaEstado().creditos).toBe(12345);
    expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(3);
  });

  it.each<[string, string, string]>([
    ['la negativa del servidor tal cual', 'Monedas deshabilitadas.', 'No se registró la moneda: Monedas deshabilitadas. Avisa al encargado.'],
    ['una respuesta ilegible sin el texto del lector', 'Respuesta del servidor ilegible: Failed to read JSON: expected value at line 1 column 1',
      'No se registró la moneda: El servidor no respondió como se esperaba. Avisa al encargado.'],
    ['un texto con una dirección, sin ella', 'Falló https://ondal.example:8443/api', 'No se registró la moneda: No se pudo completar. Avisa al encargado.'],
  ])('una moneda que no se registró dice %s', async (_, fallo, aviso) => {
    shellFalso.fallar('ondal_moneda_teclado', fallo);
    senal()('monedero2');
    await shellFalso.esperar();
    expect(avisos).toEqual([aviso]);
  });

  // The server counted the coin and the connection broke before its reply: the client does not
  // send it again, and the guest must not read that it did not count.
  it('una moneda sin respuesta se dice sin confirmar y el saldo se vuelve a leer del servidor', async () => {
    vi.useFakeTimers();
    try {
      creditosFijar(100);
      shellFalso.fallar(
        'ondal_moneda_teclado',
        'No se pudo conectar con el servidor: el servidor cerró la conexión sin responder (127.0.0.1:41234). ' +
          'La petición ya había salido: no se sabe si el servidor la aplicó.',
      );
      // The first read fails too; the next one has the server's figure.
      let lecturas = 0;
      shellFalso.responder('ondal_probar', () => {
        lecturas += 1;
        if (lecturas === 1) throw 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:41234';
        return { creditos: 104 };
      });
      senal()('monedero1');
      await vi.advanceTimersByTimeAsync(0);
      expect(avisos).toEqual([
        'No se pudo confirmar la moneda: el servidor no respondió. Avisa al encargado si el saldo no sube.',
      ]);
      expect(cuentaEstado().creditos).toBe(100);
      await vi.advanceTimersByTimeAsync(60_000);
      expect(cuentaEstado().creditos).toBe(104);
      expect(shellFalso.llamadasDe('ondal_probar').map((l) => l.args)).toEqual([
        { servidor: '', token: 'tok' },
        { servidor: '', token: 'tok' },
      ]);
      expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('una moneda contada antes de un reinicio cuya respuesta llega después no muestra el saldo rechazado', async () => {
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    senal()('monedero1');
    await shellFalso.esperar();
    // The reset, sent after the coin, answered first.
    creditosFijar(0, turnoSaldo('operacion'));
    await retenidas[0].resolver({ agregado: 4, creditos: 25 });
    expect(cuentaEstado().creditos).toBe(0);
    expect(avisos).toEqual(['Monedero 1: +4 créditos']);
    expect(avisos.join()).not.toContain('Saldo');
  });

  it('en pesos el aviso habla en pesos; uno es un crédito', async () => {
    tarifasFijar({ costoCredito: 1, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: false });
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 104 });
    const s = (unidad: string) =>
      crearSenalMonedero({ ahora: () => reloj, token: () => 't', intervalo: () => 250, aviso: (t) => avisos.push(t), unidad: () => unidad });
    s('mxn')('monedero1');
    await shellFalso.esperar();
    shellFalso.responder('ondal_moneda_teclado', { agregado: 1, creditos: 105 });
    s('creditos')('monedero1');
    await shellFalso.esperar();
    expect(avisos.map((a) => a.replace(/\u00a0/g, ' '))).toEqual([
      'Monedero 1: +$10.00 MXN · Saldo $260.00 MXN',
      'Monedero 1: +1 crédito · Saldo 105',
    ]);
  });

  it('sin cuenta avisa y no pide nada; la señal cuenta para el intervalo', async () => {
    const s = senal('');
    s('monedero1');
    reloj = 100;
    s('monedero1');
    await shellFalso.esperar();
    expect(avisos).toEqual(['Conecta una cuenta Ondal para registrar monedas.']);
    expect(shellFalso.llamadas).toHaveLength(0);
  });
});

// A signal the window kept while the page was away arrives already filtered and with its id:
// it goes out with that id, in turn with the live ones, and settles with its request.
describe('señales que guardó la ventana', () => {
  it('salen con su propia solicitud, en la cadena, sin tocar el intervalo, y terminan con su petición', async () => {
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    s('monedero1');
    let terminada = false;
    const guardada = s.retenida(2, 'solicitud-de-la-ventana').then(() => (terminada = true));
    reloj = 300;
    s('monedero1');
    await shellFalso.esperar();
    expect(retenidas).toHaveLength(1);
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    expect(retenidas[1].args).toEqual({ canal: 2, solicitud: 'solicitud-de-la-ventana' });
    expect(terminada).toBe(false);
    await retenidas[1].rechazar('Monedas deshabilitadas.');
    await guardada;
    await retenidas[2].resolver({ agregado: 4, creditos: 108 });
    expect(retenidas.map((r) => r.args.canal)).toEqual([1, 2, 1]);
    expect(avisos).toEqual([
      'Monedero 1: +4 créditos · Saldo 104',
      'No se registró la moneda: Monedas deshabilitadas. Avisa al encargado.',
      'Monedero 1: +4 créditos · Saldo 108',
    ]);
  });

  it('sin cuenta se dice, y no se pide nada', async () => {
    await senal('').retenida(1, 'x');
    expect(avisos).toEqual(['Conecta una cuenta Ondal para registrar monedas.']);
    expect(shellFalso.llamadas).toHaveLength(0);
  });
});
