import { ConCodigo, SinVeredicto, shellFalso } from '../pruebas/shellFalso';
import { creditosFijar, cuentaEstado, cuentaReiniciar, cuentaSuscribir, tarifasFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import { saldoReleerTrasDesorden } from '../cuenta/relecturas';
import type { CuentaMoneda, MonedaGuardada } from '../tipos/cobro';
import { renderHook, waitFor } from '@testing-library/react';
import { AVISO_MONEDA_GUARDADA_MS, crearSenalMonedero, usarSenalMonedero } from './senalMonedero';
import { TEXTO_MONEDA_SIN_RESPUESTA } from '../puente/cobro';
import { CODIGOS } from '../puente/codigos';

// The window's answers for a coin, by their codes (the texts are the window's own).
const { guardada: GUARDADA, deOtraCuenta: DE_OTRA_CUENTA, rechazada: RECHAZADA } = CODIGOS.ondal_moneda_teclado;
const sinVeredicto = () => new SinVeredicto(TEXTO_MONEDA_SIN_RESPUESTA, GUARDADA);
const noEnviada = () => new ConCodigo(TEXTO_MONEDA_SIN_RESPUESTA, GUARDADA);

let avisos: string[] = [];
const BAR: CuentaMoneda = { servidor: 'http://127.0.0.1:8765', usuario: 'bar' };
const ADMIN: CuentaMoneda = { servidor: 'http://127.0.0.1:8765', usuario: 'admin' };
const senal = (token = 'tok', cuenta = () => BAR) =>
  crearSenalMonedero({ token: () => token, cuenta, aviso: (t) => avisos.push(t) });
const moneda = (canal: 1 | 2, solicitud = `s-${canal}-${Math.random()}`, cuenta: CuentaMoneda | null = BAR): MonedaGuardada =>
  cuenta ? { canal, solicitud, llegada: 0, cuenta } : { canal, solicitud, llegada: 0, cuenta: null, sinCuenta: true };

beforeEach(() => {
  shellFalso.reiniciar();
  shellFalso.responder('moneda_guardada_atendida', null);
  shellFalso.responder('monedas_sin_guardar', null);
  cuentaReiniciar();
  avisos = [];
});

describe('monedas que guarda la ventana', () => {
  // Each coin goes out with the id the window gave it, once the coin before it settled, and the
  // window lets it go only after it settled: a page lost before that leaves it there.
  it('una petición tras otra, en orden y con su solicitud; la que falla no detiene a la siguiente; cada una se atiende al asentarse', async () => {
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a'), moneda(2, 'b'), moneda(1, 'c')]);
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const tomada = senal().tomar();
    await shellFalso.esperar();
    // The second waits for the first to settle.
    expect(retenidas).toHaveLength(1);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida')).toHaveLength(0);
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    expect(retenidas).toHaveLength(2);
    await retenidas[1].rechazar(new ConCodigo('Monedas deshabilitadas.', RECHAZADA));
    expect(retenidas).toHaveLength(3);
    await retenidas[2].resolver({ agregado: 8, creditos: 12345 });
    await tomada;
    expect(retenidas.map((r) => r.args)).toEqual([
      { canal: 1, solicitud: 'a' },
      { canal: 2, solicitud: 'b' },
      { canal: 1, solicitud: 'c' },
    ]);
    expect(avisos).toEqual([
      'Monedero 1: +4 créditos · Saldo 104',
      'No se registró la moneda: Monedas deshabilitadas. Avisa al encargado.',
      'Monedero 1: +8 créditos · Saldo 12,345',
    ]);
    expect(cuentaEstado().creditos).toBe(12345);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a', 'b', 'c']);
  });

  // The server did not answer the second (no reply, a 503, a closed connection): the window
  // keeps it and hands it again later, so the page neither says it did not count nor lets it go,
  // and the next coin does not wait for it. Handed again, it is sent with its own id; a second
  // send without an answer is not told again, and the answer that comes counts it once.
  it('una moneda que el servidor no contestó sigue guardada, se dice una vez y cuenta cuando contesta', async () => {
    creditosFijar(100);
    shellFalso.responder('ondal_probar', { creditos: 104 });
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a'), moneda(2, 'b'), moneda(1, 'c')]);
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    const tomada = s.tomar();
    await shellFalso.esperar();
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    await retenidas[1].rechazar(sinVeredicto());
    await retenidas[2].resolver({ agregado: 4, creditos: 108 });
    await tomada;
    expect(avisos).toEqual([
      'Monedero 1: +4 créditos · Saldo 104',
      'Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme.',
      'Monedero 1: +4 créditos · Saldo 108',
    ]);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a', 'c']);
    // The badge catches up with what the server may have counted.
    expect(shellFalso.llamadasDe('ondal_probar')).toHaveLength(1);

    // The window hands it again once its wait is over; still no answer, then the answer.
    shellFalso.responder('monedas_guardadas', [moneda(2, 'b')]);
    const otra = s.tomar();
    await shellFalso.esperar();
    await retenidas[3].rechazar(sinVeredicto());
    await otra;
    const tercera = s.tomar();
    await shellFalso.esperar();
    await retenidas[4].resolver({ agregado: 4, creditos: 112 });
    await tercera;
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b', 'c', 'b', 'b']);
    expect(avisos.slice(3)).toEqual(['Monedero 2: +4 créditos']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a', 'c', 'b']);
  });

  // The server counted A but its answer was lost; B counted after it. A's second send is
  // answered with the server's first reply to A, balance and all: the guest must not see the
  // balance go back to it. The balance is read from the server, and the history read again.
  it('la respuesta a una moneda enviada otra vez no devuelve el saldo a uno viejo', async () => {
    creditosFijar(100);
    let enServidor = 104;
    shellFalso.responder('ondal_probar', () => ({ creditos: enServidor }));
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a')]);
    const primera = s.tomar();
    await shellFalso.esperar();
    await retenidas[0].rechazar(sinVeredicto());
    await primera;
    await shellFalso.esperar();
    shellFalso.responder('monedas_guardadas', [moneda(2, 'b'), moneda(1, 'a')]);
    const segunda = s.tomar();
    await shellFalso.esperar();
    enServidor = 108;
    await retenidas[1].resolver({ agregado: 4, creditos: 108 });
    // From here on the badge only ever shows 108.
    const saldos: (number | null)[] = [];
    const dejar = cuentaSuscribir(() => saldos.push(cuentaEstado().creditos));
    const asentadas = cuentaEstado().operacionesAsentadas;
    await retenidas[2].resolver({ agregado: 4, creditos: 104 });
    await segunda;
    await shellFalso.esperar();
    dejar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b', 'a']);
    expect(avisos).toEqual([
      'Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme.',
      'Monedero 2: +4 créditos · Saldo 108',
      'Monedero 1: +4 créditos',
    ]);
    expect(new Set(saldos)).toEqual(new Set([108]));
    expect(cuentaEstado().creditos).toBe(108);
    expect(shellFalso.llamadasDe('ondal_probar')).toHaveLength(2);
    expect(cuentaEstado().operacionesAsentadas).toBe(asentadas + 1);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['b', 'a']);
  });

  // The server takes each coin's request and answers nothing for minutes: every guest hears of
  // their coin within AVISO_MONEDA_GUARDADA_MS of its take, though only the first coin's request
  // is on its way; each is told once, and its credits when it counts. A coin the window held
  // back unsent makes no one read the balance again: only one the server may have counted does.
  it('cada moneda se dice a tiempo aunque el servidor no conteste, una vez cada una', async () => {
    vi.useFakeTimers();
    try {
      const guardada = 'Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme.';
      creditosFijar(100);
      shellFalso.responder('ondal_probar', { creditos: 100 });
      const retenidas = shellFalso.retener('ondal_moneda_teclado');
      const s = senal();
      shellFalso.responder('monedas_guardadas', [moneda(1, 'a')]);
      void s.tomar();
      await vi.advanceTimersByTimeAsync(AVISO_MONEDA_GUARDADA_MS - 1);
      expect(avisos).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(avisos).toEqual([guardada]);
      // Two more keys, 8 s apart, while a's request hangs: each told in its own time.
      for (const [i, id] of ['b', 'c'].entries()) {
        await vi.advanceTimersByTimeAsync(8000);
        shellFalso.responder('monedas_guardadas', [moneda(2, id)]);
        void s.tomar();
        await vi.advanceTimersByTimeAsync(AVISO_MONEDA_GUARDADA_MS);
        expect(avisos).toEqual(Array<string>(i + 2).fill(guardada));
      }
      expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a']);

      // a's send ends with no verdict; the window holds b and c back, unsent.
      void retenidas[0].rechazar(sinVeredicto());
      await vi.advanceTimersByTimeAsync(0);
      void retenidas[1].rechazar(noEnviada());
      await vi.advanceTimersByTimeAsync(0);
      void retenidas[2].rechazar(noEnviada());
      await vi.advanceTimersByTimeAsync(0);
      expect(avisos).toHaveLength(3);
      expect(shellFalso.llamadasDe('ondal_probar')).toHaveLength(1);
      expect(shellFalso.llamadasDe('moneda_guardada_atendida')).toHaveLength(0);

      // The server answers: handed again, each counts and is told so; a, sent before, shows the
      // server's balance read again, not its answer's.
      shellFalso.responder('monedas_guardadas', [moneda(1, 'a'), moneda(2, 'b'), moneda(2, 'c')]);
      void s.tomar();
      await vi.advanceTimersByTimeAsync(0);
      for (const [i, creditos] of [104, 108, 112].entries()) {
        void retenidas[3 + i].resolver({ agregado: 4, creditos });
        await vi.advanceTimersByTimeAsync(0);
      }
      await vi.advanceTimersByTimeAsync(10 * AVISO_MONEDA_GUARDADA_MS);
      expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b', 'c', 'a', 'b', 'c']);
      expect(avisos.slice(3)).toEqual([
        'Monedero 1: +4 créditos',
        'Monedero 2: +4 créditos · Saldo 108',
        'Monedero 2: +4 créditos · Saldo 112',
      ]);
      expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a', 'b', 'c']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('una moneda que sigue sin asentarse no se atiende, y otra tanda espera su turno detrás', async () => {
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a')]);
    void s.tomar();
    await shellFalso.esperar();
    shellFalso.responder('monedas_guardadas', [moneda(2, 'b')]);
    void s.tomar();
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida')).toHaveLength(0);
    await retenidas[0].resolver({ agregado: 4, creditos: 4 });
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a']);
  });

  it.each<[string, string, string]>([
    ['la negativa del servidor tal cual', 'Monedas deshabilitadas.', 'No se registró la moneda: Monedas deshabilitadas. Avisa al encargado.'],
    ['una negativa sin texto del servidor', 'El servidor respondió 403.', 'No se registró la moneda: El servidor respondió 403. Avisa al encargado.'],
    ['un texto con una dirección, sin ella', 'Falló https://ondal.example:8443/api', 'No se registró la moneda: No se pudo completar. Avisa al encargado.'],
  ])('una moneda que el servidor rechazó dice %s, y la ventana la suelta', async (_, fallo, aviso) => {
    shellFalso.fallar('ondal_moneda_teclado', new ConCodigo(fallo, RECHAZADA));
    await senal().contar(moneda(2, 'r'));
    expect(avisos).toEqual([aviso]);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['r']);
  });

  // Only the server's verdict settles a coin, and the window says which by its code, never by its
  // words: a coin it keeps, with any text, is never said not to have counted nor let go; the old
  // words of a refusal or of a coin kept, without the code, settle nothing either.
  it.each<[string, unknown, string]>([
    ['guardada, con otras palabras', new ConCodigo('Otras palabras.', GUARDADA), TEXTO_MONEDA_SIN_RESPUESTA],
    ['guardada tras un envío sin veredicto', new SinVeredicto('Otras palabras.', GUARDADA), TEXTO_MONEDA_SIN_RESPUESTA],
    ['sin conexión, sin el código de la moneda', new ConCodigo('No se pudo conectar con el servidor: sin red', 'sin_conexion'), TEXTO_MONEDA_SIN_RESPUESTA],
    ['las palabras de la moneda guardada, sin código', TEXTO_MONEDA_SIN_RESPUESTA, TEXTO_MONEDA_SIN_RESPUESTA],
    ['las palabras de una negativa, sin código', 'Monedas deshabilitadas.', TEXTO_MONEDA_SIN_RESPUESTA],
  ])('una moneda %s sigue guardada: no se suelta ni se dice que no se registró', async (_, fallo, aviso) => {
    shellFalso.responder('ondal_probar', { creditos: 100 });
    shellFalso.fallar('ondal_moneda_teclado', fallo);
    await senal().contar(moneda(2, 'g'));
    expect(avisos).toEqual([aviso]);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida')).toHaveLength(0);
  });

  // A coin handed again after a send that met no answer waits behind the coins sent for the first
  // time: with the server away, new coins are not held back by the old ones' turns.
  it('una moneda que vuelve tras quedar sin respuesta va detrás de las nuevas', async () => {
    shellFalso.responder('ondal_probar', { creditos: 100 });
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const s = senal();
    shellFalso.responder('monedas_guardadas', [moneda(1, 'b')]);
    const primera = s.tomar();
    await shellFalso.esperar();
    await retenidas[0].rechazar(sinVeredicto());
    await primera;
    shellFalso.responder('monedas_guardadas', [moneda(1, 'x')]);
    void s.tomar();
    await shellFalso.esperar();
    // While x goes, the window hands b again, with a new coin behind it.
    shellFalso.responder('monedas_guardadas', [moneda(1, 'b'), moneda(2, 'c')]);
    void s.tomar();
    await shellFalso.esperar();
    await retenidas[1].resolver({ agregado: 4, creditos: 104 });
    await shellFalso.esperar();
    await retenidas[2].resolver({ agregado: 4, creditos: 108 });
    await shellFalso.esperar();
    await retenidas[3].resolver({ agregado: 4, creditos: 112 });
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['b', 'x', 'c', 'b']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['x', 'c', 'b']);
  });

  // An id the window does not keep (settled by a page before) and a reply that may have reached
  // the server: the guest must not read that it did not count.
  it('una moneda sin respuesta se dice sin confirmar y el saldo se vuelve a leer del servidor', async () => {
    vi.useFakeTimers();
    try {
      creditosFijar(100);
      shellFalso.fallar(
        'ondal_moneda_teclado',
        new SinVeredicto(
        'No se pudo conectar con el servidor: el servidor cerró la conexión sin responder (127.0.0.1:41234). ' +
          'La petición ya había salido: no se sabe si el servidor la aplicó.',
      ),
      );
      // The first read fails too; the next one has the server's figure.
      let lecturas = 0;
      shellFalso.responder('ondal_probar', () => {
        lecturas += 1;
        if (lecturas === 1) throw 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:41234';
        return { creditos: 104 };
      });
      void senal().contar(moneda(1));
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
      // Not the server's verdict: the window keeps whatever it has of the coin.
      expect(shellFalso.llamadasDe('moneda_guardada_atendida')).toHaveLength(0);
    } finally {
      vi.useRealTimers();
    }
  });

  // Sent before a reset that answered first: the server may have applied either one last, so the
  // notice shows no balance and the balance is read again.
  it('una moneda cuya respuesta llega tras la de un reinicio enviado después hace leer el saldo otra vez', async () => {
    const quitar = saldoReleerTrasDesorden(() => 'tok');
    try {
      shellFalso.responder('ondal_probar', { creditos: 4 });
      const retenidas = shellFalso.retener('ondal_moneda_teclado');
      void senal().contar(moneda(1));
      await shellFalso.esperar();
      creditosFijar(0, turnoSaldo('operacion'));
      expect(shellFalso.llamadasDe('ondal_probar')).toHaveLength(0);
      await retenidas[0].resolver({ agregado: 4, creditos: 4 });
      await shellFalso.esperar();
      expect(avisos).toEqual(['Monedero 1: +4 créditos']);
      expect(shellFalso.llamadasDe('ondal_probar').map((l) => l.args)).toEqual([{ servidor: '', token: 'tok' }]);
      expect(cuentaEstado().creditos).toBe(4);
    } finally {
      quitar();
    }
  });

  it('en pesos el aviso habla en pesos; uno es un crédito', async () => {
    tarifasFijar({ costoCredito: 1, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: false });
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 104 });
    const s = (unidad: string) =>
      crearSenalMonedero({ token: () => 't', cuenta: () => BAR, aviso: (t) => avisos.push(t), unidad: () => unidad });
    await s('mxn').contar(moneda(1));
    shellFalso.responder('ondal_moneda_teclado', { agregado: 1, creditos: 105 });
    await s('creditos').contar(moneda(1));
    expect(avisos.map((a) => a.replace(/\u00a0/g, ' '))).toEqual([
      'Monedero 1: +$10.00 MXN · Saldo $260.00 MXN',
      'Monedero 1: +1 crédito · Saldo 105',
    ]);
  });

  // A coin kept while no account was linked never counts: told, and let go, whatever is linked
  // by the time the page takes it.
  it.each([
    ['sin cuenta ahora', '  '],
    ['con una cuenta vinculada después', 'tok'],
  ])('una moneda guardada sin cuenta se dice, no se pide nada y la ventana la suelta (%s)', async (_, token) => {
    shellFalso.responder('monedas_guardadas', [moneda(1, 'x', null), moneda(2, 'y', null)]);
    await senal(token).tomar();
    expect(avisos).toEqual([
      'Conecta una cuenta Ondal para registrar monedas.',
      'Conecta una cuenta Ondal para registrar monedas.',
    ]);
    expect(shellFalso.llamadasDe('ondal_moneda_teclado')).toHaveLength(0);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['x', 'y']);
  });

  // The account changed while coins of the one before waited their turn (or no account is linked
  // now): the window refuses to send a coin of another account, however the addresses are
  // written, so the page neither tells the guest nor lets it go, and takes it again when its
  // account is back, sending each once.
  it('una moneda de otra cuenta no se envía ni se suelta, y cuenta cuando su cuenta vuelve', async () => {
    let cuenta = BAR;
    let token = 'tok';
    const s = crearSenalMonedero({ token: () => token, cuenta: () => cuenta, aviso: (t) => avisos.push(t) });
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a'), moneda(1, 'b'), moneda(2, 'c')]);
    void s.tomar();
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a']);
    cuenta = ADMIN;
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    await shellFalso.esperar();
    // Admin linked: the window refuses b; by then no account at all: c is not even sent.
    token = ' ';
    await retenidas[1].rechazar(new ConCodigo('Otras palabras.', DE_OTRA_CUENTA));
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a']);
    expect(avisos).toEqual(['Monedero 1: +4 créditos · Saldo 104']);

    // Bar linked again: the window hands them again, twice even, and each goes once.
    token = 'tok';
    cuenta = BAR;
    shellFalso.responder('monedas_guardadas', [moneda(1, 'b'), moneda(2, 'c')]);
    void s.tomar();
    void s.tomar();
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b', 'b']);
    await retenidas[2].resolver({ agregado: 4, creditos: 108 });
    await retenidas[3].resolver({ agregado: 4, creditos: 112 });
    await shellFalso.esperar();
    expect(retenidas.map((r) => r.args.solicitud)).toEqual(['a', 'b', 'b', 'c']);
    expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['a', 'b', 'c']);
  });

  // The window could not write its list: the coins count all the same, and the operator is told
  // why, once, where the coin notices show: after the notices of the coins taken with it, so none
  // of them takes its place at once, however the replies come.
  it('una lista de monedas que no se pudo guardar se dice tras los avisos de sus monedas', async () => {
    shellFalso.responder('monedas_sin_guardar', 'Read-only file system (os error 30)');
    shellFalso.responder('monedas_guardadas', [moneda(1, 'a'), moneda(2, 'b')]);
    const retenidas = shellFalso.retener('ondal_moneda_teclado');
    const tomada = senal().tomar();
    await shellFalso.esperar();
    await retenidas[0].resolver({ agregado: 4, creditos: 104 });
    await retenidas[1].resolver({ agregado: 4, creditos: 108 });
    await tomada;
    await shellFalso.esperar();
    expect(avisos).toEqual([
      'Monedero 1: +4 créditos · Saldo 104',
      'Monedero 2: +4 créditos · Saldo 108',
      'No se puede guardar la lista de monedas por contar (Read-only file system (os error 30)): si RukCantarel se cierra antes de contarlas, se perderán. Avisa al encargado.',
    ]);
  });

  // The window wrote a coin again during the page's first take (a record of the version before
  // took the account linked) and said so before the page listened: the page takes again once it
  // listens, so that coin is not left waiting for the next one.
  it('una moneda que la ventana dice guardada antes de que la página escuche se cuenta igual', async () => {
    let tomas = 0;
    shellFalso.responder('monedas_guardadas', () => {
      tomas += 1;
      if (tomas === 1) shellFalso.emitirEvento('monedero:guardada', null);
      return tomas === 2 ? [moneda(1, 'tardia')] : [];
    });
    shellFalso.responder('ondal_moneda_teclado', { agregado: 4, creditos: 104 });
    const { unmount } = renderHook(() => usarSenalMonedero(true, { token: () => 'tok', cuenta: () => BAR }));
    await waitFor(() =>
      expect(shellFalso.llamadasDe('moneda_guardada_atendida').map((l) => l.args.solicitud)).toEqual(['tardia']),
    );
    expect(shellFalso.llamadasDe('ondal_moneda_teclado').map((l) => l.args)).toEqual([{ canal: 1, solicitud: 'tardia' }]);
    unmount();
  });
});
