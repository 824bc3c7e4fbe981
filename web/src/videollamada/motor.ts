// The call engine: local camera and microphone, the signalling WebSocket, and one peer
// connection to every other participant (a full mesh). One engine serves one call; once it
// ends the screens make a new one.
import {
  FINALES,
  MAX_PERDIDAS,
  TEXTO_EXPULSADO,
  TEXTO_SIN_CONEXION,
  TEXTO_SIN_LLAMADAS,
  TEXTO_SIN_MEDIOS,
  TEXTO_TERMINADA,
  calidadConjunta,
  calidadDe,
  esperaReconexion,
  finPorCierre,
  textoErrorMedios,
  topeVideo,
  type Calidad,
  type EstadoLlamada,
} from './reglas';
import type { ServidorIce } from './registros';

// What the engine takes from the web view; tests hand their own.
export interface Plataforma {
  crearSocket(url: string): WebSocket;
  // null where the web view has no peer connections (the desktop's WebKitGTK).
  crearConexion: ((config: RTCConfiguration) => RTCPeerConnection) | null;
  // null where the web view offers no camera and microphone access.
  medios: Pick<MediaDevices, 'getUserMedia' | 'enumerateDevices'> | null;
  crearStream(pistas?: MediaStreamTrack[]): MediaStream | null;
}

function plataformaNavegador(): Plataforma {
  const hayConexiones = typeof RTCPeerConnection === 'function';
  const dispositivos = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  return {
    crearSocket: (url) => new WebSocket(url),
    crearConexion: hayConexiones ? (config) => new RTCPeerConnection(config) : null,
    medios: dispositivos && typeof dispositivos.getUserMedia === 'function' ? dispositivos : null,
    crearStream: (pistas = []) => (typeof MediaStream === 'function' ? new MediaStream(pistas) : null),
  };
}

export interface OpcionesMotor {
  senal: { url: string; token: string };
  ice: ServidorIce[];
  yo: string;
  nombre: string;
  alCambio?: () => void;
  plataforma?: Plataforma;
}

interface Par {
  id: string;
  nombre: string;
  audio: boolean;
  video: boolean;
  pc: RTCPeerConnection;
  stream: MediaStream | null;
  haciendoOferta: boolean;
  ignorarOferta: boolean;
  puedeOfertar: boolean;
  pendientes: RTCIceCandidateInit[];
  calidad: Calidad;
}

// One other participant as the screens show it.
export interface ParVisible {
  id: string;
  nombre: string;
  audio: boolean;
  video: boolean;
  stream: MediaStream | null;
  calidad: Calidad;
}

type Mensaje = Record<string, unknown>;

const PING_MS = 20_000;
const CALIDAD_MS = 3_000;
const ABIERTO = 1;

const VIDEO_BASE = { width: { ideal: 960 }, height: { ideal: 540 } };
const AUDIO: MediaTrackConstraints = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };

const descripcion = (d: RTCSessionDescription | RTCSessionDescriptionInit | null) =>
  d ? { type: d.type, sdp: d.sdp } : null;

export class MotorLlamada {
  estado: EstadoLlamada = 'preparando';
  error = '';
  local: MediaStream | null = null;
  microfono = false;
  camara = false;
  hayMic = false;
  hayCam = false;
  camaras = 0;
  frente = true;
  max = 6;
  motivoFin = '';
  // Bumped on every change, so screens can tell one state from the next.
  version = 0;

  readonly yo: string;
  readonly nombre: string;
  // The web view can carry a call's media at all.
  readonly soportado: boolean;

  private readonly senal: { url: string; token: string };
  private readonly ice: ServidorIce[];
  private readonly alCambio?: () => void;
  private readonly plataforma: Plataforma;
  private readonly pares = new Map<string, Par>();
  private ws: WebSocket | null = null;
  private cerradoAProposito = false;
  private intentosWs = 0;
  private timerPing: ReturnType<typeof setInterval> | null = null;
  private timerCalidad: ReturnType<typeof setInterval> | null = null;
  private timerReconexion: ReturnType<typeof setTimeout> | null = null;
  // Media requests that a newer request or the end of the call made stale.
  private generacionMedios = 0;

  constructor(o: OpcionesMotor) {
    this.senal = o.senal;
    this.ice = Array.isArray(o.ice) ? o.ice : [];
    this.yo = String(o.yo);
    this.nombre = o.nombre;
    this.alCambio = o.alCambio;
    this.plataforma = o.plataforma ?? plataformaNavegador();
    this.soportado = this.plataforma.crearConexion !== null;
  }

  // ---- what the screens read ----

  lista(): ParVisible[] {
    return [...this.pares.values()].map((p) => ({
      id: p.id,
      nombre: p.nombre,
      audio: p.audio,
      video: p.video,
      stream: p.stream,
      calidad: p.calidad,
    }));
  }

  calidadGeneral(): Calidad {
    return calidadConjunta([...this.pares.values()].map((p) => p.calidad));
  }

  private notificar(): void {
    this.version += 1;
    this.alCambio?.();
  }

  // ---- local media ----

  async prepararMedios(video = true, audio = true): Promise<void> {
    const gen = ++this.generacionMedios;
    this.detenerLocal();
    const medios = this.plataforma.medios;
    if (!this.soportado || !medios) {
      this.error = this.soportado ? TEXTO_SIN_MEDIOS : TEXTO_SIN_LLAMADAS;
      this.local = this.plataforma.crearStream([]);
      this.notificar();
      return;
    }
    const v: MediaTrackConstraints = {
      ...VIDEO_BASE,
      frameRate: { ideal: 24, max: 30 },
      facingMode: this.frente ? 'user' : 'environment',
    };
    const intentos: MediaStreamConstraints[] = [];
    if (video && audio) intentos.push({ audio: AUDIO, video: v });
    if (audio) intentos.push({ audio: AUDIO });
    if (video) intentos.push({ video: v });

    let obtenido: MediaStream | null = null;
    let error = this.error;
    for (const restricciones of intentos) {
      try {
        obtenido = await medios.getUserMedia(restricciones);
        error = '';
        break;
      } catch (e) {
        error = textoErrorMedios(e);
      }
    }
    // The call may have ended, or another request started, while the device was opening:
    // a camera opened for nobody is turned off again at once.
    if (gen !== this.generacionMedios || FINALES.has(this.estado)) {
      obtenido?.getTracks().forEach((t) => t.stop());
      return;
    }
    this.error = error;
    this.local = obtenido ?? this.plataforma.crearStream([]);
    const audios = this.local?.getAudioTracks() ?? [];
    const videos = this.local?.getVideoTracks() ?? [];
    this.hayMic = audios.length > 0;
    this.hayCam = videos.length > 0;
    this.microfono = this.hayMic && audio;
    this.camara = this.hayCam && video;
    audios.forEach((t) => (t.enabled = this.microfono));
    videos.forEach((t) => (t.enabled = this.camara));
    // Connections made before the devices opened start sending now, and the others learn
    // that the microphone and camera are on.
    for (const par of this.pares.values()) this.anadirPistas(par);
    this.enviarEstado();

    let camaras: number;
    try {
      const lista = await medios.enumerateDevices();
      camaras = lista.filter((d) => d.kind === 'videoinput').length;
    } catch {
      camaras = this.hayCam ? 1 : 0;
    }
    if (gen !== this.generacionMedios) return;
    this.camaras = camaras;
    this.notificar();
  }

  alternarMic(): void {
    if (!this.hayMic) return;
    this.microfono = !this.microfono;
    this.local?.getAudioTracks().forEach((t) => (t.enabled = this.microfono));
    this.enviarEstado();
    this.notificar();
  }

  alternarCam(): void {
    if (!this.hayCam) return;
    this.camara = !this.camara;
    this.local?.getVideoTracks().forEach((t) => (t.enabled = this.camara));
    this.enviarEstado();
    this.notificar();
  }

  async girarCamara(): Promise<void> {
    const medios = this.plataforma.medios;
    if (!this.hayCam || this.camaras < 2 || !this.local || !medios) return;
    const antes = this.frente;
    this.frente = !antes;
    const gen = this.generacionMedios;
    try {
      const s = await medios.getUserMedia({ video: { ...VIDEO_BASE, facingMode: this.frente ? 'user' : 'environment' } });
      const nueva = s.getVideoTracks()[0];
      if (!nueva) throw new Error('sin video');
      if (gen !== this.generacionMedios || !this.local) {
        s.getTracks().forEach((t) => t.stop());
        return;
      }
      nueva.enabled = this.camara;
      for (const vieja of this.local.getVideoTracks()) {
        vieja.stop();
        this.local.removeTrack(vieja);
      }
      this.local.addTrack(nueva);
      for (const par of this.pares.values()) {
        for (const emisor of par.pc.getSenders()) {
          if (emisor.track?.kind === 'video') await emisor.replaceTrack(nueva).catch(() => {});
        }
      }
    } catch {
      this.frente = antes;
      this.error = 'No se pudo cambiar de cámara.';
    }
    this.notificar();
  }

  private detenerLocal(): void {
    this.local?.getTracks().forEach((t) => t.stop());
    this.local = null;
  }

  // ---- signalling ----

  conectar(): void {
    if (FINALES.has(this.estado)) return;
    if (!this.soportado) {
      this.terminar('error', TEXTO_SIN_LLAMADAS);
      return;
    }
    this.estado = 'conectando';
    this.cerradoAProposito = false;
    this.notificar();
    this.abrirSocket();
  }

  private abrirSocket(): void {
    this.timerReconexion = null;
    let ws: WebSocket;
    try {
      ws = this.plataforma.crearSocket(this.senal.url);
    } catch {
      this.perdida();
      return;
    }
    this.ws = ws;
    ws.onopen = () => {
      if (this.ws === ws) this.enviar({ t: 'hola', token: this.senal.token });
    };
    ws.onmessage = (ev: MessageEvent) => {
      if (this.ws === ws) this.recibir(ev.data);
    };
    ws.onclose = (ev: CloseEvent) => {
      if (this.ws === ws) this.alCerrarSocket(ev.code);
    };
    ws.onerror = () => {};
  }

  private alCerrarSocket(codigo: number): void {
    this.ws = null;
    this.pararTimer('timerPing');
    if (this.cerradoAProposito) return;
    const fin = finPorCierre(codigo);
    if (fin) this.terminar(fin.estado, fin.texto);
    else this.perdida();
  }

  private perdida(): void {
    if (this.cerradoAProposito || this.estado === 'terminada' || this.estado === 'expulsado') return;
    this.intentosWs += 1;
    if (this.intentosWs > MAX_PERDIDAS) {
      this.terminar('error', TEXTO_SIN_CONEXION);
      return;
    }
    this.estado = this.pares.size > 0 ? 'reconectando' : 'conectando';
    this.notificar();
    this.timerReconexion = setTimeout(() => this.abrirSocket(), esperaReconexion(this.intentosWs));
  }

  private enviar(mensaje: Mensaje): void {
    const ws = this.ws;
    if (!ws || ws.readyState !== ABIERTO) return;
    try {
      ws.send(JSON.stringify(mensaje));
    } catch {
      // a socket that fails to send is about to close; the close decides
    }
  }

  private enviarEstado(): void {
    this.enviar({ t: 'estado', audio: this.microfono, video: this.camara });
  }

  private recibir(datos: unknown): void {
    let m: unknown;
    try {
      m = JSON.parse(String(datos));
    } catch {
      return;
    }
    if (m === null || typeof m !== 'object' || Array.isArray(m)) return;
    const msg = m as Mensaje;
    const peer = msg.peer === undefined || msg.peer === null ? '' : String(msg.peer);
    switch (msg.t) {
      case 'bienvenida':
        this.bienvenida(msg);
        break;
      case 'entro':
        if (peer === '' || peer === this.yo) return;
        if (!this.pares.has(peer)) this.crearPar(peer, nombreDe(msg.nombre), false);
        this.notificar();
        break;
      case 'salio':
        this.quitarPar(peer);
        this.notificar();
        break;
      case 'estado': {
        const par = this.pares.get(peer);
        if (!par) return;
        par.audio = Boolean(msg.audio);
        par.video = Boolean(msg.video);
        this.notificar();
        break;
      }
      case 'senal':
        void this.negociar(msg.de === undefined || msg.de === null ? '' : String(msg.de), msg.d);
        break;
      case 'terminada':
        this.terminar('terminada', TEXTO_TERMINADA);
        break;
      case 'expulsado':
        this.terminar('expulsado', TEXTO_EXPULSADO);
        break;
      case 'error':
        this.error = typeof msg.error === 'string' && msg.error !== '' ? msg.error : 'Error de la llamada.';
        this.notificar();
        break;
    }
  }

  private bienvenida(msg: Mensaje): void {
    this.intentosWs = 0;
    this.max = typeof msg.max === 'number' && msg.max > 0 ? msg.max : 6;
    const lista = (Array.isArray(msg.peers) ? msg.peers : []).filter(
      (p): p is Mensaje => p !== null && typeof p === 'object',
    );
    const presentes = new Set(lista.map((p) => String(p.peer)));
    for (const id of [...this.pares.keys()]) if (!presentes.has(id)) this.quitarPar(id);
    for (const p of lista) {
      const id = String(p.peer);
      if (id === this.yo) continue;
      const par = this.pares.get(id) ?? this.crearPar(id, nombreDe(p.nombre), true);
      par.audio = Boolean(p.audio);
      par.video = Boolean(p.video);
    }
    this.estado = 'en-llamada';
    this.timerPing ??= setInterval(() => this.enviar({ t: 'ping' }), PING_MS);
    this.timerCalidad ??= setInterval(() => void this.medirCalidad(), CALIDAD_MS);
    this.enviarEstado();
    this.notificar();
  }

  // ---- the mesh ----

  private crearPar(id: string, nombre: string, ofertante: boolean): Par {
    const pc = this.plataforma.crearConexion!({ iceServers: this.ice as RTCIceServer[], bundlePolicy: 'max-bundle' });
    const par: Par = {
      id,
      nombre,
      audio: true,
      video: true,
      pc,
      stream: null,
      haciendoOferta: false,
      ignorarOferta: false,
      puedeOfertar: ofertante,
      pendientes: [],
      calidad: 'sin-datos',
    };
    this.pares.set(id, par);
    this.anadirPistas(par);
    pc.ontrack = (ev: RTCTrackEvent) => {
      if (ev.streams[0]) par.stream = ev.streams[0];
      else {
        par.stream ??= this.plataforma.crearStream([]);
        par.stream?.addTrack(ev.track);
      }
      this.notificar();
    };
    pc.onicecandidate = (ev: RTCPeerConnectionIceEvent) => {
      if (!ev.candidate) return;
      const ice = typeof ev.candidate.toJSON === 'function' ? ev.candidate.toJSON() : ev.candidate;
      this.enviar({ t: 'senal', a: id, d: { ice } });
    };
    pc.onnegotiationneeded = () => void this.ofertar(par);
    pc.onconnectionstatechange = () => {
      if (pc.connectionState === 'failed') {
        try {
          pc.restartIce();
        } catch {
          // a closed connection cannot restart
        }
      }
      this.aplicarTopes();
      this.notificar();
    };
    return par;
  }

  private anadirPistas(par: Par): void {
    const local = this.local;
    if (!local) return;
    const enviadas = new Set(par.pc.getSenders().map((s) => s.track));
    for (const pista of local.getTracks()) {
      if (enviadas.has(pista)) continue;
      try {
        par.pc.addTrack(pista, local);
      } catch {
        // a closed connection takes no tracks
      }
    }
  }

  private async ofertar(par: Par): Promise<void> {
    if (!par.puedeOfertar) return;
    const pc = par.pc;
    try {
      par.haciendoOferta = true;
      const oferta = await pc.createOffer();
      await pc.setLocalDescription(oferta);
      this.enviar({ t: 'senal', a: par.id, d: { desc: descripcion(pc.localDescription) } });
    } catch {
      // negotiation errors are left to the next round
    } finally {
      par.haciendoOferta = false;
    }
  }

  // The side with the greater peer id (as text) is the polite one: it gives way when both
  // offer at once; the other ignores the colliding offer and its own goes on.
  private async negociar(de: string, d: unknown): Promise<void> {
    if (de === '' || de === this.yo || d === null || typeof d !== 'object') return;
    const datos = d as { desc?: RTCSessionDescriptionInit; ice?: RTCIceCandidateInit };
    let par = this.pares.get(de);
    if (!par) {
      if (FINALES.has(this.estado) || !this.soportado) return;
      par = this.crearPar(de, 'Invitado', false);
      this.notificar();
    }
    const pc = par.pc;
    const educado = this.yo > de;
    try {
      if (datos.desc) {
        const desc = datos.desc;
        const colision = desc.type === 'offer' && (par.haciendoOferta || pc.signalingState !== 'stable');
        par.ignorarOferta = !educado && colision;
        if (par.ignorarOferta) return;
        await pc.setRemoteDescription(desc);
        while (par.pendientes.length > 0) {
          const c = par.pendientes.shift()!;
          await pc.addIceCandidate(c).catch(() => {});
        }
        if (desc.type === 'offer') {
          const respuesta = await pc.createAnswer();
          await pc.setLocalDescription(respuesta);
          this.enviar({ t: 'senal', a: de, d: { desc: descripcion(pc.localDescription) } });
        }
        par.puedeOfertar = true;
      } else if (datos.ice) {
        if (!pc.remoteDescription) {
          par.pendientes.push(datos.ice);
          return;
        }
        await pc.addIceCandidate(datos.ice).catch(() => {});
      }
    } catch {
      // every negotiation error is left to the next message
    }
  }

  private quitarPar(id: string): void {
    const par = this.pares.get(id);
    if (!par) return;
    const pc = par.pc;
    pc.ontrack = null;
    pc.onicecandidate = null;
    pc.onnegotiationneeded = null;
    pc.onconnectionstatechange = null;
    try {
      pc.close();
    } catch {
      // already closed
    }
    this.pares.delete(id);
    this.aplicarTopes();
  }

  private aplicarTopes(): void {
    const tope = topeVideo(this.pares.size);
    for (const par of this.pares.values()) {
      for (const emisor of par.pc.getSenders()) {
        if (emisor.track?.kind !== 'video') continue;
        try {
          const p = emisor.getParameters();
          if (!p.encodings || p.encodings.length === 0) p.encodings = [{}];
          if (p.encodings[0].maxBitrate === tope) continue;
          p.encodings[0].maxBitrate = tope;
          emisor.setParameters(p).catch(() => {});
        } catch {
          // a sender that refuses keeps its rate
        }
      }
    }
  }

  private async medirCalidad(): Promise<void> {
    await Promise.all(
      [...this.pares.values()].map(async (par) => {
        if (par.pc.connectionState !== 'connected') {
          par.calidad = 'sin-datos';
          return;
        }
        try {
          par.calidad = calidadDeInforme(await par.pc.getStats());
        } catch {
          par.calidad = 'sin-datos';
        }
      }),
    );
    if (!FINALES.has(this.estado)) this.notificar();
  }

  // ---- the end ----

  colgar(): void {
    const yaTerminada = this.estado === 'terminada';
    this.estado = 'terminada';
    if (!yaTerminada) this.motivoFin = '';
    this.liberar();
    this.notificar();
  }

  terminar(estado: EstadoLlamada, motivo: string): void {
    this.estado = estado;
    this.motivoFin = motivo;
    this.liberar();
    this.notificar();
  }

  private pararTimer(nombre: 'timerPing' | 'timerCalidad' | 'timerReconexion'): void {
    const t = this[nombre];
    if (t === null) return;
    if (nombre === 'timerReconexion') clearTimeout(t);
    else clearInterval(t);
    this[nombre] = null;
  }

  private liberar(): void {
    this.cerradoAProposito = true;
    this.generacionMedios += 1;
    this.pararTimer('timerPing');
    this.pararTimer('timerCalidad');
    this.pararTimer('timerReconexion');
    for (const id of [...this.pares.keys()]) this.quitarPar(id);
    const ws = this.ws;
    this.ws = null;
    if (ws) {
      try {
        ws.close(1000, 'fin');
      } catch {
        // nothing to close
      }
    }
    this.detenerLocal();
    this.hayCam = false;
    this.hayMic = false;
    this.camara = false;
    this.microfono = false;
  }
}

function nombreDe(valor: unknown): string {
  return typeof valor === 'string' && valor !== '' ? valor : 'Invitado';
}

// The round trip of the connection's chosen candidate pair and the loss of incoming video.
export function calidadDeInforme(informe: RTCStatsReport): Calidad {
  let elegido: string | null = null;
  const pares = new Map<string, { nominated?: boolean; currentRoundTripTime?: number }>();
  let perdidos = 0;
  let recibidos = 0;
  informe.forEach((r: Record<string, unknown>) => {
    if (r.type === 'transport' && typeof r.selectedCandidatePairId === 'string') elegido = r.selectedCandidatePairId;
    else if (r.type === 'candidate-pair') pares.set(String(r.id), r);
    else if (r.type === 'inbound-rtp' && (r.kind ?? r.mediaType) === 'video') {
      perdidos += Math.max(0, Number(r.packetsLost) || 0);
      recibidos += Number(r.packetsReceived) || 0;
    }
  });
  const candidatos = [...pares.values()].filter((p) => p.nominated);
  const par = (elegido !== null ? pares.get(elegido) : undefined) ?? candidatos[0];
  const rtt = typeof par?.currentRoundTripTime === 'number' ? par.currentRoundTripTime : 0;
  return calidadDe(rtt, perdidos, recibidos);
}
