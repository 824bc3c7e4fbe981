import { MotorLlamada, calidadDeInforme } from './motor';
import {
  TEXTO_EXPULSADO,
  TEXTO_LLENA,
  TEXTO_SIN_CONEXION,
  TEXTO_SIN_LLAMADAS,
  TEXTO_SIN_MEDIOS,
  TEXTO_TERMINADA,
  TEXTO_VENCIDA,
} from './reglas';
import {
  ConexionFalsa,
  PistaFalsa,
  StreamFalso,
  mediosFalsos,
  plataformaFalsa,
  type MediosFalsos,
  type PlataformaFalsa,
  type SocketFalso,
} from '../pruebas/llamadaFalsa';

const vaciar = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

function motor(yo = 'p5', opciones: { conexiones?: boolean; medios?: MediosFalsos | null } = {}) {
  const plataforma = plataformaFalsa(opciones);
  const m = new MotorLlamada({
    senal: { url: 'ws://127.0.0.1:1/senal', token: 'tok' },
    ice: [],
    yo,
    nombre: 'Yo',
    plataforma,
  });
  return { m, plataforma };
}

// Connects and lets the server answer "hola" with a welcome listing these peers.
function enLlamada(m: MotorLlamada, plataforma: PlataformaFalsa, peers: string[] = [], max = 6) {
  m.conectar();
  const ws = plataforma.ultimoSocket();
  ws.abrir();
  ws.recibir({ t: 'bienvenida', max, peers: peers.map((p) => ({ peer: p, nombre: `N${p}`, audio: true, video: true })) });
  return ws;
}

const conexionDe = (plataforma: PlataformaFalsa, i = -1) =>
  plataforma.conexiones[i < 0 ? plataforma.conexiones.length + i : i];

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('conexión de señal', () => {
  it('saluda con el token, y tras la bienvenida envía su estado y hace ping cada 20 s', () => {
    const { m, plataforma } = motor();
    const ws = enLlamada(m, plataforma, ['p1']);
    expect(ws.url).toBe('ws://127.0.0.1:1/senal');
    expect(ws.enviados.slice(0, 2)).toEqual([
      { t: 'hola', token: 'tok' },
      { t: 'estado', audio: false, video: false },
    ]);
    expect(m.estado).toBe('en-llamada');
    vi.advanceTimersByTime(40_000);
    expect(ws.tipos().filter((t) => t === 'ping')).toHaveLength(2);
  });

  it.each([
    [4003, 'terminada', TEXTO_TERMINADA],
    [4004, 'expulsado', TEXTO_EXPULSADO],
    [4005, 'error', TEXTO_LLENA],
    [4002, 'error', TEXTO_VENCIDA],
  ])('el cierre %i termina la llamada (%s) sin reconectar', (codigo, estado, texto) => {
    const { m, plataforma } = motor();
    const ws = enLlamada(m, plataforma, ['p1']);
    ws.cerrarDesdeServidor(codigo);
    expect(m.estado).toBe(estado);
    expect(m.motivoFin).toBe(texto);
    expect(m.lista()).toEqual([]);
    vi.advanceTimersByTime(60_000);
    expect(plataforma.sockets).toHaveLength(1);
  });

  it('los mensajes "terminada" y "expulsado" terminan igual que sus cierres', () => {
    for (const [t, estado, texto] of [
      ['terminada', 'terminada', TEXTO_TERMINADA],
      ['expulsado', 'expulsado', TEXTO_EXPULSADO],
    ]) {
      const { m, plataforma } = motor();
      const ws = enLlamada(m, plataforma, []);
      ws.recibir({ t });
      expect([m.estado, m.motivoFin]).toEqual([estado, texto]);
      expect(ws.cierre).toEqual({ codigo: 1000, motivo: 'fin' });
    }
  });

  it('una conexión perdida reconecta tras 700, 1400, 2800, 5600 y luego 8000 ms; la novena seguida termina', () => {
    const { m, plataforma } = motor();
    m.conectar();
    const esperas: number[] = [];
    for (let n = 1; n <= 8; n++) {
      const antes = plataforma.sockets.length;
      plataforma.ultimoSocket().cerrarDesdeServidor(1006);
      expect(m.estado).toBe('conectando');
      let ms = 0;
      while (plataforma.sockets.length === antes) {
        vi.advanceTimersByTime(100);
        ms += 100;
      }
      esperas.push(ms);
    }
    expect(esperas).toEqual([700, 1400, 2800, 5600, 8000, 8000, 8000, 8000]);
    plataforma.ultimoSocket().cerrarDesdeServidor(1006);
    expect(m.estado).toBe('error');
    expect(m.motivoFin).toBe(TEXTO_SIN_CONEXION);
    vi.advanceTimersByTime(60_000);
    expect(plataforma.sockets).toHaveLength(9);
  });

  it('con pares la pérdida pasa a "reconectando" y una bienvenida vuelve a contar desde cero', () => {
    const { m, plataforma } = motor();
    enLlamada(m, plataforma, ['p1']);
    for (let i = 0; i < 3; i++) {
      plataforma.ultimoSocket().cerrarDesdeServidor(1006);
      expect(m.estado).toBe('reconectando');
      vi.advanceTimersByTime(8000);
    }
    const ws = plataforma.ultimoSocket();
    ws.abrir();
    ws.recibir({ t: 'bienvenida', max: 6, peers: [{ peer: 'p1', nombre: 'Np1', audio: true, video: true }] });
    expect(m.estado).toBe('en-llamada');
    ws.cerrarDesdeServidor(1006);
    vi.advanceTimersByTime(699);
    const n = plataforma.sockets.length;
    vi.advanceTimersByTime(1);
    expect(plataforma.sockets.length).toBe(n + 1);
  });

  it('un socket que no se puede crear cuenta como conexión perdida', () => {
    const { m, plataforma } = motor();
    let fallos = 1;
    const crear = plataforma.crearSocket;
    plataforma.crearSocket = (url) => {
      if (fallos-- > 0) throw new SyntaxError('url');
      return crear(url);
    };
    m.conectar();
    expect(plataforma.sockets).toHaveLength(0);
    vi.advanceTimersByTime(700);
    expect(plataforma.sockets).toHaveLength(1);
  });

  it('ignora lo que no es JSON o de otra clase; "error" solo muestra su texto', () => {
    const { m, plataforma } = motor();
    const ws = enLlamada(m, plataforma, []);
    ws.recibir('no es json');
    ws.recibir({ t: 'otra' });
    ws.recibir([1, 2]);
    expect(m.estado).toBe('en-llamada');
    ws.recibir({ t: 'error', error: 'Algo pasó' });
    expect(m.error).toBe('Algo pasó');
    ws.recibir({ t: 'error' });
    expect(m.error).toBe('Error de la llamada.');
    expect(m.estado).toBe('en-llamada');
  });

  it('colgar libera todo y un cierre posterior ya no cuenta', async () => {
    const { m, plataforma } = motor();
    await m.prepararMedios();
    const pistas = m.local!.getTracks() as unknown as PistaFalsa[];
    const ws = enLlamada(m, plataforma, ['p1', 'p2']);
    m.colgar();
    expect(ws.cierre).toEqual({ codigo: 1000, motivo: 'fin' });
    expect(plataforma.conexiones.every((c) => c.cerrada)).toBe(true);
    expect(pistas.every((p) => p.readyState === 'ended')).toBe(true);
    expect([m.estado, m.motivoFin, m.local, m.hayCam, m.hayMic, m.camara, m.microfono]).toEqual([
      'terminada', '', null, false, false, false, false,
    ]);
    ws.cerrarDesdeServidor(1006);
    vi.advanceTimersByTime(60_000);
    expect(plataforma.sockets).toHaveLength(1);
  });

  it('colgar tras el fin del anfitrión conserva el motivo', () => {
    const { m, plataforma } = motor();
    enLlamada(m, plataforma, []).recibir({ t: 'terminada' });
    m.colgar();
    expect(m.motivoFin).toBe(TEXTO_TERMINADA);
  });
});

describe('participantes', () => {
  it('la bienvenida quita a quien ya no está, ofrece a los nuevos y copia sus banderas', () => {
    const { m, plataforma } = motor('p5');
    const ws = enLlamada(m, plataforma, ['p1', 'p2']);
    expect(m.lista().map((p) => p.id)).toEqual(['p1', 'p2']);
    ws.recibir({ t: 'bienvenida', max: 0, peers: [{ peer: 'p2', nombre: 'Np2', audio: false, video: 1 }, { peer: 'p3' }] });
    expect(m.lista().map((p) => [p.id, p.nombre, p.audio, p.video])).toEqual([
      ['p2', 'Np2', false, true],
      ['p3', 'Invitado', false, false],
    ]);
    expect(conexionDe(plataforma, 0).cerrada).toBe(true);
    expect(m.max).toBe(6);
  });

  it('entro, estado y salio cambian la lista', () => {
    const { m, plataforma } = motor('p5');
    const ws = enLlamada(m, plataforma, []);
    ws.recibir({ t: 'entro', peer: 7, nombre: '' });
    ws.recibir({ t: 'estado', peer: '7', audio: 0, video: 'si' });
    expect(m.lista().map((p) => [p.id, p.nombre, p.audio, p.video])).toEqual([['7', 'Invitado', false, true]]);
    ws.recibir({ t: 'salio', peer: '7' });
    expect(m.lista()).toEqual([]);
  });

  it('la pista remota fija el stream del par', () => {
    const { m, plataforma } = motor('p5');
    enLlamada(m, plataforma, ['p1']);
    const s = new StreamFalso();
    conexionDe(plataforma).pistaRemota(new PistaFalsa('video'), s);
    expect(m.lista()[0].stream).toBe(s);
    const { m: m2, plataforma: p2 } = motor('p5');
    enLlamada(m2, p2, ['p1']);
    conexionDe(p2).pistaRemota(new PistaFalsa('audio'));
    conexionDe(p2).pistaRemota(new PistaFalsa('video'));
    expect(m2.lista()[0].stream!.getTracks().map((t) => t.kind)).toEqual(['audio', 'video']);
  });

  it('los candidatos locales salen al momento y una conexión fallida reinicia ICE', () => {
    const { m, plataforma } = motor('p5');
    const ws = enLlamada(m, plataforma, ['p1']);
    conexionDe(plataforma).candidatoLocal({ candidate: 'c1', sdpMid: '0' });
    expect(ws.enviados.at(-1)).toEqual({ t: 'senal', a: 'p1', d: { ice: { candidate: 'c1', sdpMid: '0' } } });
    conexionDe(plataforma).fijarEstado('failed');
    expect(conexionDe(plataforma).reinicios).toBe(1);
  });
});

// Two or three engines joined by a relay that behaves like the signalling service.
function malla(ids: string[]) {
  const nodos = ids.map((id) => ({ id, ...motor(id) }));
  const sockets = new Map<string, SocketFalso>();
  let pendientes: [string, Record<string, unknown>][] = [];
  const entregar = () => {
    while (pendientes.length) {
      const lote = pendientes;
      pendientes = [];
      for (const [para, msg] of lote) sockets.get(para)!.recibir(msg);
    }
  };
  for (const n of nodos) {
    n.m.conectar();
    const ws = n.plataforma.ultimoSocket();
    ws.abrir();
    sockets.set(n.id, ws);
    const enviar = ws.send.bind(ws);
    ws.send = (texto: string) => {
      enviar(texto);
      const msg = JSON.parse(texto) as Record<string, unknown>;
      if (msg.t === 'senal') pendientes.push([String(msg.a), { t: 'senal', de: n.id, d: msg.d }]);
    };
  }
  return { nodos, sockets, entregar, cola: () => pendientes };
}

describe('negociación', () => {
  it('un recién llegado ofrece y el que ya estaba responde', async () => {
    const { nodos, sockets, entregar } = malla(['a', 'b']);
    const [a, b] = nodos;
    sockets.get('a')!.recibir({ t: 'bienvenida', max: 6, peers: [] });
    sockets.get('b')!.recibir({ t: 'bienvenida', max: 6, peers: [{ peer: 'a', nombre: 'A' }] });
    sockets.get('a')!.recibir({ t: 'entro', peer: 'b', nombre: 'B' });
    conexionDe(a.plataforma).onnegotiationneeded?.();
    conexionDe(b.plataforma).onnegotiationneeded?.();
    await vaciar();
    entregar();
    await vaciar();
    entregar();
    await vaciar();
    const pa = conexionDe(a.plataforma);
    const pb = conexionDe(b.plataforma);
    expect([pa.signalingState, pb.signalingState]).toEqual(['stable', 'stable']);
    expect(pa.remoteDescription?.type).toBe('offer');
    expect(pb.remoteDescription?.type).toBe('answer');
    // Once answered, the side that waited may offer too.
    conexionDe(a.plataforma).onnegotiationneeded?.();
    await vaciar();
    expect(pa.signalingState).toBe('have-local-offer');
  });

  it('dos ofertas a la vez: el menor (como texto) ignora la del otro y la conexión se completa una vez', async () => {
    const { nodos, sockets, entregar } = malla(['p10', 'p9']);
    const [menor, mayor] = nodos; // 'p10' < 'p9' as text
    sockets.get('p10')!.recibir({ t: 'bienvenida', max: 6, peers: [{ peer: 'p9' }] });
    sockets.get('p9')!.recibir({ t: 'bienvenida', max: 6, peers: [{ peer: 'p10' }] });
    conexionDe(menor.plataforma).onnegotiationneeded?.();
    conexionDe(mayor.plataforma).onnegotiationneeded?.();
    await vaciar();
    entregar();
    await vaciar();
    entregar();
    await vaciar();
    const pm = conexionDe(menor.plataforma);
    const pM = conexionDe(mayor.plataforma);
    expect([pm.signalingState, pM.signalingState]).toEqual(['stable', 'stable']);
    expect(pm.remoteDescription?.type).toBe('answer');
    expect(pM.remoteDescription?.sdp).toBe(pm.localDescription?.sdp);
    expect(pm.remoteDescription?.sdp).toBe(pM.localDescription?.sdp);
    const respuestas = (ws: SocketFalso) =>
      ws.enviados.filter((x) => x.t === 'senal' && (x.d as { desc?: { type: string } }).desc?.type === 'answer');
    expect(respuestas(sockets.get('p10')!)).toHaveLength(0);
    expect(respuestas(sockets.get('p9')!)).toHaveLength(1);
  });

  it('los candidatos que llegan antes de la descripción remota se aplican justo después, en orden', async () => {
    const { m, plataforma } = motor('p5');
    const ws = enLlamada(m, plataforma, []);
    ws.recibir({ t: 'senal', de: 'p1', d: { ice: { candidate: 'c1' } } });
    ws.recibir({ t: 'senal', de: 'p1', d: { ice: { candidate: 'c2' } } });
    await vaciar();
    const pc = conexionDe(plataforma);
    expect(pc.candidatos).toEqual([]);
    expect(m.lista()[0].nombre).toBe('Invitado');
    ws.recibir({ t: 'senal', de: 'p1', d: { desc: { type: 'offer', sdp: 'x' } } });
    await vaciar();
    expect(pc.candidatos).toEqual([{ candidate: 'c1' }, { candidate: 'c2' }]);
    ws.recibir({ t: 'senal', de: 'p1', d: { ice: { candidate: 'c3' } } });
    await vaciar();
    expect(pc.candidatos).toHaveLength(3);
    expect(ws.enviados.at(-1)).toMatchObject({ t: 'senal', a: 'p1', d: { desc: { type: 'answer' } } });
  });
});

describe('topes de video', () => {
  it('1,3 Mbit/s con un par, 800 kbit/s con dos, 480 kbit/s con tres; vuelve a subir cuando salen', async () => {
    const { m, plataforma } = motor('p5');
    await m.prepararMedios();
    const ws = enLlamada(m, plataforma, ['p1']);
    const tope = (c: ConexionFalsa) => c.emisores.find((e) => e.track?.kind === 'video')!.parametros.encodings[0].maxBitrate;
    conexionDe(plataforma, 0).fijarEstado('connecting');
    expect(tope(conexionDe(plataforma, 0))).toBe(1_300_000);
    ws.recibir({ t: 'entro', peer: 'p2', nombre: 'B' });
    conexionDe(plataforma, 1).fijarEstado('connecting');
    expect(plataforma.conexiones.map(tope)).toEqual([800_000, 800_000]);
    ws.recibir({ t: 'entro', peer: 'p3', nombre: 'C' });
    conexionDe(plataforma, 2).fijarEstado('connecting');
    expect(plataforma.conexiones.map(tope)).toEqual([480_000, 480_000, 480_000]);
    ws.recibir({ t: 'salio', peer: 'p3' });
    ws.recibir({ t: 'salio', peer: 'p2' });
    expect(tope(conexionDe(plataforma, 0))).toBe(1_300_000);
    // Unchanged caps are not set again; audio senders are left alone.
    conexionDe(plataforma, 0).fijarEstado('connected');
    const video = conexionDe(plataforma, 0).emisores.find((e) => e.track?.kind === 'video')!;
    expect(video.fijados).toEqual([1_300_000, 800_000, 480_000, 800_000, 1_300_000]);
    expect(conexionDe(plataforma, 0).emisores.find((e) => e.track?.kind === 'audio')!.fijados).toEqual([]);
  });
});

describe('calidad', () => {
  const informe = (rtt: number, perdidos: number, recibidos: number) =>
    new Map<string, Record<string, unknown>>([
      ['T', { type: 'transport', selectedCandidatePairId: 'CP2' }],
      ['CP1', { id: 'CP1', type: 'candidate-pair', nominated: true, currentRoundTripTime: 2 }],
      ['CP2', { id: 'CP2', type: 'candidate-pair', nominated: true, currentRoundTripTime: rtt }],
      ['V1', { type: 'inbound-rtp', kind: 'video', packetsLost: perdidos, packetsReceived: recibidos / 2 }],
      ['V2', { type: 'inbound-rtp', kind: 'video', packetsLost: 0, packetsReceived: recibidos / 2 }],
      ['A', { type: 'inbound-rtp', kind: 'audio', packetsLost: 1000, packetsReceived: 1 }],
    ]);

  it.each([
    [0.05, 0, 1000, 'buena'],
    [0.3, 0, 1000, 'media'],
    [0.05, 50, 950, 'media'],
    [0.05, 100, 900, 'mala'],
    [0.6, 0, 1000, 'mala'],
  ])('rtt %f, %i perdidos: %s (par elegido, solo video)', (rtt, perdidos, recibidos, calidad) => {
    expect(calidadDeInforme(informe(rtt, perdidos, recibidos) as unknown as RTCStatsReport)).toBe(calidad);
  });

  it('se mide cada 3 s; sin conectar o sin poder leer es "sin-datos"', async () => {
    const { m, plataforma } = motor('p5');
    enLlamada(m, plataforma, ['p1', 'p2']);
    const [c1, c2] = plataforma.conexiones;
    c1.connectionState = 'connected';
    c1.informe = informe(0.3, 0, 100);
    c2.connectionState = 'connected';
    c2.getStats = () => Promise.reject(new Error('cerrada'));
    await vi.advanceTimersByTimeAsync(3000);
    expect(m.lista().map((p) => p.calidad)).toEqual(['media', 'sin-datos']);
    expect(m.calidadGeneral()).toBe('media');
    c1.connectionState = 'disconnected';
    await vi.advanceTimersByTimeAsync(3000);
    expect(m.calidadGeneral()).toBe('sin-datos');
  });
});

describe('medios locales', () => {
  it('pide 960x540 a 24 (máx. 30) cuadros con la cámara frontal y audio con sus filtros', async () => {
    const medios = mediosFalsos({ camaras: 2 });
    const { m } = motor('p5', { medios });
    await m.prepararMedios();
    expect(medios.pedidos[0]).toEqual({
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      video: { width: { ideal: 960 }, height: { ideal: 540 }, frameRate: { ideal: 24, max: 30 }, facingMode: 'user' },
    });
    expect([m.hayMic, m.hayCam, m.microfono, m.camara, m.camaras, m.error]).toEqual([true, true, true, true, 2, '']);
  });

  it('sin cámara entra con audio, la cámara no se puede encender y el estado lo dice', async () => {
    const medios = mediosFalsos({ cam: false });
    const { m, plataforma } = motor('p5', { medios });
    await m.prepararMedios();
    expect(medios.pedidos.map((p) => Object.keys(p).sort().join('+'))).toEqual(['audio+video', 'audio']);
    expect([m.hayMic, m.hayCam, m.microfono, m.camara, m.camaras, m.error]).toEqual([true, false, true, false, 0, '']);
    m.alternarCam();
    expect(m.camara).toBe(false);
    const ws = enLlamada(m, plataforma, ['p1']);
    expect(ws.enviados[1]).toEqual({ t: 'estado', audio: true, video: false });
    m.alternarMic();
    expect(ws.enviados.at(-1)).toEqual({ t: 'estado', audio: false, video: false });
    expect((m.local!.getAudioTracks()[0] as unknown as PistaFalsa).enabled).toBe(false);
  });

  it.each([
    ['NotAllowedError', 'No diste permiso para la cámara o el micrófono. Actívalo en los ajustes del equipo e inténtalo otra vez.'],
    ['NotReadableError', 'La cámara o el micrófono está siendo usado por otra aplicación.'],
  ])('si todo falla (%s) queda el texto y un stream vacío', async (nombre, texto) => {
    const medios = mediosFalsos({ falla: nombre });
    const { m } = motor('p5', { medios });
    await m.prepararMedios();
    expect(medios.pedidos).toHaveLength(3);
    expect(m.error).toBe(texto);
    expect(m.local?.getTracks()).toEqual([]);
    expect([m.hayMic, m.hayCam]).toEqual([false, false]);
  });

  it('sin acceso a dispositivos muestra su texto sin pedir nada', async () => {
    const { m } = motor('p5', { medios: null });
    await m.prepararMedios();
    expect(m.error).toBe(TEXTO_SIN_MEDIOS);
  });

  it('una cámara que termina de abrirse después de colgar se apaga', async () => {
    const { m } = motor('p5');
    const abriendo = m.prepararMedios();
    m.colgar();
    await abriendo;
    expect(m.local).toBeNull();
  });

  it('los medios que llegan con la llamada ya conectada se agregan a las conexiones y se anuncian', async () => {
    const { m, plataforma } = motor('p5');
    enLlamada(m, plataforma, ['p1']);
    expect(conexionDe(plataforma).emisores).toEqual([]);
    await m.prepararMedios();
    expect(conexionDe(plataforma).emisores.map((e) => e.track?.kind)).toEqual(['audio', 'video']);
    expect(plataforma.ultimoSocket().enviados.at(-1)).toEqual({ t: 'estado', audio: true, video: true });
  });

  it('girar la cámara cambia la pista de cada conexión; si falla vuelve a la de antes', async () => {
    const medios = mediosFalsos({ camaras: 2 });
    const { m, plataforma } = motor('p5', { medios });
    await m.prepararMedios();
    enLlamada(m, plataforma, ['p1']);
    const vieja = m.local!.getVideoTracks()[0] as unknown as PistaFalsa;
    await m.girarCamara();
    const nueva = m.local!.getVideoTracks()[0];
    expect(m.frente).toBe(false);
    expect(medios.pedidos.at(-1)).toEqual({ video: { width: { ideal: 960 }, height: { ideal: 540 }, facingMode: 'environment' } });
    expect(vieja.readyState).toBe('ended');
    expect(conexionDe(plataforma).emisores.find((e) => e.track?.kind === 'video')!.track).toBe(nueva);

    const medios2 = mediosFalsos({ camaras: 2, fallaGiro: true });
    const { m: m2 } = motor('p5', { medios: medios2 });
    await m2.prepararMedios();
    await m2.girarCamara();
    expect([m2.frente, m2.error]).toEqual([true, 'No se pudo cambiar de cámara.']);
  });
});

describe('un equipo sin conexiones de video', () => {
  it('lo dice al preparar, no abre la cámara y al conectar termina sin abrir socket', async () => {
    const medios = mediosFalsos();
    const { m, plataforma } = motor('p5', { conexiones: false, medios });
    expect(m.soportado).toBe(false);
    await m.prepararMedios();
    expect(m.error).toBe(TEXTO_SIN_LLAMADAS);
    expect(medios.pedidos).toEqual([]);
    m.conectar();
    expect([m.estado, m.motivoFin]).toEqual(['error', TEXTO_SIN_LLAMADAS]);
    expect(plataforma.sockets).toEqual([]);
  });
});
