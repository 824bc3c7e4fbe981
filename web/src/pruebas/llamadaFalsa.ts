// The web view's call facilities, faked for page tests: camera and microphone tracks,
// streams, a signalling WebSocket the test drives as the server, and peer connections whose
// negotiation states follow the real ones closely enough for the engine's rules (offers,
// answers, rollback on a polite collision, candidates refused before a remote description).
import type { Plataforma } from '../videollamada/motor';

export class PistaFalsa {
  enabled = true;
  readyState: 'live' | 'ended' = 'live';
  constructor(readonly kind: 'audio' | 'video', readonly label = kind) {}
  stop() {
    this.readyState = 'ended';
  }
}

export class StreamFalso {
  pistas: PistaFalsa[];
  constructor(pistas: PistaFalsa[] = []) {
    this.pistas = [...pistas];
  }
  getTracks() {
    return [...this.pistas];
  }
  getAudioTracks() {
    return this.pistas.filter((p) => p.kind === 'audio');
  }
  getVideoTracks() {
    return this.pistas.filter((p) => p.kind === 'video');
  }
  addTrack(p: PistaFalsa) {
    this.pistas.push(p);
  }
  removeTrack(p: PistaFalsa) {
    this.pistas = this.pistas.filter((x) => x !== p);
  }
}

export class SocketFalso {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;
  readyState = 0;
  enviados: Record<string, unknown>[] = [];
  cierre: { codigo?: number; motivo?: string } | null = null;
  onopen: ((e: unknown) => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: ((e: { code: number }) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  constructor(readonly url: string) {}
  send(texto: string) {
    if (this.readyState !== 1) throw new Error('no abierto');
    this.enviados.push(JSON.parse(texto) as Record<string, unknown>);
  }
  close(codigo?: number, motivo?: string) {
    this.cierre = { codigo, motivo };
    this.readyState = 3;
  }
  // ---- the server's side ----
  abrir() {
    this.readyState = 1;
    this.onopen?.({});
  }
  recibir(mensaje: unknown) {
    this.onmessage?.({ data: typeof mensaje === 'string' ? mensaje : JSON.stringify(mensaje) });
  }
  cerrarDesdeServidor(codigo: number) {
    this.readyState = 3;
    this.onclose?.({ code: codigo });
  }
  tipos() {
    return this.enviados.map((m) => m.t);
  }
}

export class EmisorFalso {
  parametros: { encodings: { maxBitrate?: number }[] } = { encodings: [] };
  fijados: number[] = [];
  constructor(public track: PistaFalsa | null) {}
  getParameters() {
    return JSON.parse(JSON.stringify(this.parametros)) as { encodings: { maxBitrate?: number }[] };
  }
  setParameters(p: { encodings: { maxBitrate?: number }[] }) {
    this.parametros = p;
    this.fijados.push(p.encodings[0].maxBitrate ?? 0);
    return Promise.resolve();
  }
  replaceTrack(p: PistaFalsa | null) {
    this.track = p;
    return Promise.resolve();
  }
}

type Desc = { type: 'offer' | 'answer' | 'rollback' | 'pranswer'; sdp?: string };

let contadorSdp = 0;

export class ConexionFalsa {
  static creadas: ConexionFalsa[] = [];
  signalingState: RTCSignalingState = 'stable';
  connectionState: RTCPeerConnectionState = 'new';
  localDescription: Desc | null = null;
  remoteDescription: Desc | null = null;
  emisores: EmisorFalso[] = [];
  candidatos: unknown[] = [];
  reinicios = 0;
  cerrada = false;
  informe = new Map<string, Record<string, unknown>>();
  ontrack: ((e: unknown) => void) | null = null;
  onicecandidate: ((e: unknown) => void) | null = null;
  onnegotiationneeded: (() => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  constructor(readonly config: RTCConfiguration) {
    ConexionFalsa.creadas.push(this);
  }
  addTrack(p: PistaFalsa) {
    const e = new EmisorFalso(p);
    this.emisores.push(e);
    return e;
  }
  getSenders() {
    return [...this.emisores];
  }
  createOffer(): Promise<Desc> {
    return Promise.resolve({ type: 'offer', sdp: `oferta-${++contadorSdp}` });
  }
  createAnswer(): Promise<Desc> {
    if (this.signalingState !== 'have-remote-offer') return Promise.reject(new Error('InvalidStateError'));
    return Promise.resolve({ type: 'answer', sdp: `respuesta-${++contadorSdp}` });
  }
  setLocalDescription(d: Desc) {
    if (d.type === 'offer') {
      if (this.signalingState !== 'stable' && this.signalingState !== 'have-local-offer')
        return Promise.reject(new Error('InvalidStateError'));
      this.signalingState = 'have-local-offer';
    } else if (d.type === 'answer') {
      if (this.signalingState !== 'have-remote-offer') return Promise.reject(new Error('InvalidStateError'));
      this.signalingState = 'stable';
    }
    this.localDescription = d;
    return Promise.resolve();
  }
  setRemoteDescription(d: Desc) {
    if (d.type === 'offer') {
      // A remote offer over a local one rolls the local one back, as browsers do.
      this.signalingState = 'have-remote-offer';
    } else if (d.type === 'answer') {
      if (this.signalingState !== 'have-local-offer') return Promise.reject(new Error('InvalidStateError'));
      this.signalingState = 'stable';
    }
    this.remoteDescription = d;
    return Promise.resolve();
  }
  addIceCandidate(c: unknown) {
    if (!this.remoteDescription) return Promise.reject(new Error('InvalidStateError'));
    this.candidatos.push(c);
    return Promise.resolve();
  }
  restartIce() {
    this.reinicios += 1;
  }
  close() {
    this.cerrada = true;
    this.connectionState = 'closed';
  }
  getStats() {
    return Promise.resolve(this.informe);
  }
  // ---- the test's side ----
  fijarEstado(e: RTCPeerConnectionState) {
    this.connectionState = e;
    this.onconnectionstatechange?.();
  }
  pistaRemota(p: PistaFalsa, stream?: StreamFalso) {
    this.ontrack?.({ track: p, streams: stream ? [stream] : [] });
  }
  candidatoLocal(c: Record<string, unknown>) {
    this.onicecandidate?.({ candidate: { ...c, toJSON: () => c } });
  }
}

export interface MediosFalsos {
  getUserMedia(c: MediaStreamConstraints): Promise<StreamFalso>;
  enumerateDevices(): Promise<{ kind: string }[]>;
  pedidos: MediaStreamConstraints[];
}

// Devices present: "audio", "video"; an error name makes that kind fail with it.
export function mediosFalsos(
  opciones: { mic?: boolean; cam?: boolean; camaras?: number; falla?: string; fallaGiro?: boolean } = {},
): MediosFalsos {
  const { mic = true, cam = true, camaras = cam ? 1 : 0, falla, fallaGiro = false } = opciones;
  const pedidos: MediaStreamConstraints[] = [];
  return {
    pedidos,
    getUserMedia(c) {
      pedidos.push(c);
      const fallo = (nombre: string) => Promise.reject(Object.assign(new Error(nombre), { name: nombre }));
      if (falla) return fallo(falla);
      if (c.video && !c.audio && pedidos.length > 1 && fallaGiro) return fallo('NotReadableError');
      if ((c.audio && !mic) || (c.video && !cam)) return fallo('NotFoundError');
      const pistas: PistaFalsa[] = [];
      if (c.audio) pistas.push(new PistaFalsa('audio'));
      if (c.video) pistas.push(new PistaFalsa('video'));
      return Promise.resolve(new StreamFalso(pistas));
    },
    enumerateDevices() {
      const lista = [];
      for (let i = 0; i < camaras; i++) lista.push({ kind: 'videoinput' });
      if (mic) lista.push({ kind: 'audioinput' });
      return Promise.resolve(lista);
    },
  };
}

export interface PlataformaFalsa extends Plataforma {
  sockets: SocketFalso[];
  conexiones: ConexionFalsa[];
  ultimoSocket(): SocketFalso;
}

export function plataformaFalsa(
  opciones: { conexiones?: boolean; medios?: MediosFalsos | null } = {},
): PlataformaFalsa {
  const sockets: SocketFalso[] = [];
  const conexiones: ConexionFalsa[] = [];
  const medios = opciones.medios === undefined ? mediosFalsos() : opciones.medios;
  return {
    sockets,
    conexiones,
    ultimoSocket: () => sockets[sockets.length - 1],
    crearSocket: (url) => {
      const s = new SocketFalso(url);
      sockets.push(s);
      return s as unknown as WebSocket;
    },
    crearConexion:
      opciones.conexiones === false
        ? null
        : (config) => {
            const c = new ConexionFalsa(config);
            conexiones.push(c);
            return c as unknown as RTCPeerConnection;
          },
    medios: medios as unknown as Plataforma['medios'],
    crearStream: (pistas = []) => new StreamFalso(pistas as unknown as PistaFalsa[]) as unknown as MediaStream,
  };
}

// The same facilities as globals, for screens that make their engines themselves.
export function instalarNavegadorFalso(
  opciones: { conexiones?: boolean; medios?: MediosFalsos | null } = {},
): { sockets: SocketFalso[]; conexiones: ConexionFalsa[]; medios: MediosFalsos | null; quitar(): void } {
  const g = globalThis as Record<string, unknown>;
  const antes = {
    WebSocket: g.WebSocket,
    RTCPeerConnection: g.RTCPeerConnection,
    MediaStream: g.MediaStream,
    mediaDevices: Object.getOwnPropertyDescriptor(navigator, 'mediaDevices'),
  };
  const sockets: SocketFalso[] = [];
  ConexionFalsa.creadas = [];
  const medios = opciones.medios === undefined ? mediosFalsos() : opciones.medios;
  g.WebSocket = class extends SocketFalso {
    constructor(url: string) {
      super(url);
      sockets.push(this);
    }
  };
  if (opciones.conexiones === false) delete g.RTCPeerConnection;
  else g.RTCPeerConnection = ConexionFalsa;
  g.MediaStream = StreamFalso;
  Object.defineProperty(navigator, 'mediaDevices', { value: medios ?? undefined, configurable: true });
  return {
    sockets,
    get conexiones() {
      return ConexionFalsa.creadas;
    },
    medios,
    quitar() {
      g.WebSocket = antes.WebSocket;
      if (antes.RTCPeerConnection === undefined) delete g.RTCPeerConnection;
      else g.RTCPeerConnection = antes.RTCPeerConnection;
      if (antes.MediaStream === undefined) delete g.MediaStream;
      else g.MediaStream = antes.MediaStream;
      if (antes.mediaDevices) Object.defineProperty(navigator, 'mediaDevices', antes.mediaDevices);
      else delete (navigator as unknown as Record<string, unknown>).mediaDevices;
    },
  };
}
