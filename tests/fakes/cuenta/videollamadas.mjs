// The video-call interface under /api/cantarel/vc and its signalling WebSocket (/senal):
// call profiles, contacts, calls with codes and peers, invitations, history; the socket
// relays "senal" messages between the peers of one call.
import { fechaTexto, hexAleatorio } from './modelo.mjs';
import { error, json } from '../comun/respuestas.mjs';
import { Rechazo, TEXTO_TOKEN, logico, objetoCuerpo, texto } from '../comun/validar.mjs';

const PREFIJO = '/api/cantarel/vc';
const EN_LINEA_MS = 60000;

function codigoFormato(c) {
  return `${c.slice(0, 3)}-${c.slice(3, 6)}-${c.slice(6)}`;
}

export class Videollamadas {
  constructor(modelo) {
    this.m = modelo;
    this.sockets = new Set();
    this.reiniciar();
  }

  reiniciar() {
    for (const ws of this.sockets) ws.terminate();
    this.sockets.clear();
    this.perfiles = new Map();
    this.contactos = new Map();
    this.llamadas = new Map();
    this.tokensSenal = new Map();
    this.invitaciones = new Map();
    this.bloqueos = new Map();
    this.actividad = new Map();
    this.historiales = new Map();
    this.mensajes = [];
    this.siguiente = 1;
  }

  perfilDe(usuario) {
    let p = this.perfiles.get(usuario);
    if (!p) {
      const c = this.m.cuentas.get(usuario);
      const handle = usuario.toLowerCase().replace(/[^a-z0-9_.]/g, '_').padEnd(3, '_').slice(0, 30);
      p = { handle, nombre: c ? c.nombre || usuario : usuario, solo_contactos: false };
      this.perfiles.set(usuario, p);
    }
    return p;
  }

  usuarioDeHandle(handle) {
    const h = String(handle).trim().replace(/^@/, '').toLowerCase();
    for (const usuario of this.m.cuentas.keys()) if (this.perfilDe(usuario).handle === h) return usuario;
    return null;
  }

  enLinea(usuario) {
    for (const l of this.llamadas.values()) {
      for (const p of l.participantes.values()) if (p.usuario === usuario && p.ws) return true;
    }
    return this.m.ahora() - (this.actividad.get(usuario) || 0) < EN_LINEA_MS;
  }

  contactosDe(usuario) {
    if (!this.contactos.has(usuario)) this.contactos.set(usuario, []);
    return this.contactos.get(usuario);
  }

  listaContactos(usuario) {
    return {
      contactos: this.contactosDe(usuario).map((k) => {
        const p = this.perfilDe(k.usuario);
        return { id: k.id, handle: p.handle, alias: k.alias, nombre: p.nombre, en_linea: this.enLinea(k.usuario) };
      }),
    };
  }

  // The account of a call request: the token of the query (GET) or body (POST), the page's
  // X-Cantarel-Token, or, for a page served by the fake with no token at all, the browser account.
  cuentaDe(req, url, datos) {
    const dado = req.method === 'POST' ? datos.token : url.searchParams.get('token');
    const cabecera = req.headers['x-cantarel-token'];
    let token = dado;
    if ((token === undefined || token === null) && cabecera) token = cabecera;
    if (token === undefined || token === null) {
      const c = this.m.cuentas.get(this.m.navegador);
      if (c) return c;
    }
    const c = this.m.cuentaDeToken(token);
    if (!c) throw new Rechazo(401, TEXTO_TOKEN);
    return c;
  }

  async atender(req, url, cuerpo, base) {
    try {
      return this.enrutar(req, url, cuerpo, base);
    } catch (e) {
      if (e instanceof Rechazo) return error(e.estado, e.message, e.extra);
      throw e;
    }
  }

  enrutar(req, url, cuerpo, base) {
    const ruta = url.pathname.slice(PREFIJO.length);
    if (req.method !== 'GET' && req.method !== 'POST') throw new Rechazo(405, 'Método no permitido.');
    const motivo = this.m.baneoDe({ equipoId: req.headers['x-ruk-device'], sesion: req.headers['x-ruk-session'] });
    if (motivo !== null) throw new Rechazo(403, motivo, { codigo: 'EQUIPO_BANEADO' });
    const datos = req.method === 'POST' ? objetoCuerpo(cuerpo) : {};
    const cuenta = this.cuentaDe(req, url, datos);
    const u = cuenta.usuario;
    this.actividad.set(u, this.m.ahora());
    const ctx = { u, datos, url, base };
    const tabla = [
      ['GET', /^\/perfil$/, () => json(200, this.perfilDe(u))],
      ['POST', /^\/perfil$/, () => this.perfilGuardar(ctx)],
      ['GET', /^\/buscar$/, () => this.buscar(ctx)],
      ['GET', /^\/contactos$/, () => json(200, this.listaContactos(u))],
      ['POST', /^\/contactos$/, () => this.contactoAgregar(ctx)],
      ['POST', /^\/contactos\/(\d+)$/, (m) => this.contactoEditar(ctx, Number(m[1]))],
      ['POST', /^\/contactos\/(\d+)\/borrar$/, (m) => this.contactoBorrar(ctx, Number(m[1]))],
      ['POST', /^\/llamadas$/, () => this.crear(ctx)],
      ['POST', /^\/llamadas\/unirse$/, () => this.unirse(ctx)],
      ['POST', /^\/llamadas\/(\d{9})\/invitar$/, (m) => this.invitar(ctx, m[1])],
      ['POST', /^\/llamadas\/(\d{9})\/salir$/, (m) => this.salir(ctx, m[1])],
      ['POST', /^\/llamadas\/(\d{9})\/terminar$/, (m) => this.terminar(ctx, m[1])],
      ['POST', /^\/llamadas\/(\d{9})\/expulsar$/, (m) => this.expulsar(ctx, m[1])],
      ['GET', /^\/pendientes$/, () => this.pendientes(ctx)],
      ['POST', /^\/invitaciones\/(\d+)\/responder$/, (m) => this.responder(ctx, Number(m[1]))],
      ['GET', /^\/historial$/, () => json(200, { historial: (this.historiales.get(u) || []).slice().reverse() })],
    ];
    let conRuta = false;
    for (const [metodo, patron, hacer] of tabla) {
      const m = patron.exec(ruta);
      if (!m) continue;
      conRuta = true;
      if (metodo === req.method) return hacer(m);
    }
    if (conRuta) throw new Rechazo(405, 'Método no permitido.');
    throw new Rechazo(404, 'No existe esa operación de videollamada.');
  }

  perfilGuardar({ u, datos }) {
    const handle = texto(datos, 'handle').trim().replace(/^@/, '');
    const nombre = texto(datos, 'nombre').trim();
    const solo = logico(datos, 'solo_contactos');
    if (!/^[a-z0-9_.]{3,30}$/.test(handle)) {
      throw new Rechazo(400, 'El usuario debe tener de 3 a 30 letras minúsculas, números, punto o guion bajo.');
    }
    if (nombre === '' || [...nombre].length > 60) throw new Rechazo(400, 'El nombre debe tener de 1 a 60 caracteres.');
    const dueno = this.usuarioDeHandle(handle);
    if (dueno !== null && dueno !== u) throw new Rechazo(409, 'Ese usuario ya está en uso.');
    const p = this.perfilDe(u);
    Object.assign(p, { handle, nombre, solo_contactos: solo });
    return json(200, p);
  }

  buscar({ u, url }) {
    const pedido = url.searchParams.get('handle') || '';
    const otro = this.usuarioDeHandle(pedido);
    if (otro === null) {
      return json(200, { existe: false, es_yo: false, ya_contacto: false, nombre: '', handle: pedido.trim().replace(/^@/, '').toLowerCase() });
    }
    const p = this.perfilDe(otro);
    return json(200, {
      existe: true,
      es_yo: otro === u,
      ya_contacto: this.contactosDe(u).some((k) => k.usuario === otro),
      nombre: p.nombre,
      handle: p.handle,
    });
  }

  contactoAgregar({ u, datos }) {
    const otro = this.usuarioDeHandle(texto(datos, 'handle'));
    const alias = datos.alias === undefined ? '' : texto(datos, 'alias').trim();
    if (otro === null) throw new Rechazo(404, 'No existe ese usuario.');
    if (otro === u) throw new Rechazo(400, 'No puedes agregarte a ti mismo.');
    const lista = this.contactosDe(u);
    if (lista.some((k) => k.usuario === otro)) throw new Rechazo(409, 'Ya es tu contacto.');
    lista.push({ id: this.siguiente++, usuario: otro, alias });
    return json(200, this.listaContactos(u));
  }

  contactoEditar({ u, datos }, id) {
    const k = this.contactosDe(u).find((x) => x.id === id);
    if (!k) throw new Rechazo(404, 'Ese contacto no existe.');
    k.alias = texto(datos, 'alias').trim();
    return json(200, this.listaContactos(u));
  }

  contactoBorrar({ u }, id) {
    const lista = this.contactosDe(u);
    const i = lista.findIndex((x) => x.id === id);
    if (i < 0) throw new Rechazo(404, 'Ese contacto no existe.');
    lista.splice(i, 1);
    return json(200, this.listaContactos(u));
  }

  codigoNuevo() {
    for (;;) {
      const c = String(Math.floor(Math.random() * 1e9)).padStart(9, '0');
      if (!this.llamadas.has(c)) return c;
    }
  }

  // Adds this account as a new peer of the call and answers its access record.
  acceso(llamada, u, nombre, base) {
    const peer = `p${hexAleatorio(4)}`;
    const token = hexAleatorio(16);
    const p = {
      peer, usuario: u, nombre, token, ws: null, audio: true, video: true, activo: true,
      expulsado: false, entrada: this.m.ahora(),
    };
    llamada.participantes.set(peer, p);
    this.tokensSenal.set(token, { codigo: llamada.codigo, peer });
    const senal = base.replace(/^http/, 'ws') + '/senal';
    return {
      codigo: llamada.codigo,
      codigo_fmt: codigoFormato(llamada.codigo),
      titulo: llamada.titulo,
      es_anfitrion: llamada.anfitrion === u,
      peer,
      nombre,
      max: llamada.max,
      senal: { url: senal, token },
      ice: [],
    };
  }

  activos(llamada) {
    return [...llamada.participantes.values()].filter((p) => p.activo);
  }

  invitacionCrear(llamada, de, para) {
    const bloqueados = this.bloqueos.get(para);
    if (bloqueados && bloqueados.has(de)) return false;
    if (this.perfilDe(para).solo_contactos && !this.contactosDe(para).some((k) => k.usuario === de)) return false;
    const id = this.siguiente++;
    this.invitaciones.set(id, { id, de, para, codigo: llamada.codigo, estado: 'pendiente' });
    return true;
  }

  crear({ u, datos, base }) {
    const titulo = datos.titulo === undefined ? '' : texto(datos, 'titulo').trim();
    const invitar = datos.invitar === undefined ? [] : datos.invitar;
    if (!Array.isArray(invitar) || invitar.some((h) => typeof h !== 'string')) {
      throw new Rechazo(400, 'invitar debe ser una lista de usuarios.');
    }
    const codigo = this.codigoNuevo();
    const llamada = { codigo, titulo, anfitrion: u, max: this.m.vcMaximo, participantes: new Map(), terminada: false, inicio: this.m.ahora() };
    this.llamadas.set(codigo, llamada);
    const registro = this.acceso(llamada, u, this.perfilDe(u).nombre, base);
    for (const h of invitar) {
      const otro = this.usuarioDeHandle(h);
      if (otro !== null && otro !== u) this.invitacionCrear(llamada, u, otro);
    }
    return json(200, registro);
  }

  llamadaAbierta(codigo) {
    const l = this.llamadas.get(codigo);
    if (!l) throw new Rechazo(404, 'No existe una llamada con ese código.');
    if (l.terminada) throw new Rechazo(410, 'La llamada ya terminó.');
    return l;
  }

  // A call is full when `max` peers are connected to the signalling service; access records
  // handed out beyond that meet close code 4005 when they connect.
  entrarA(llamada, u, nombre, base) {
    if (this.activos(llamada).filter((p) => p.ws).length >= llamada.max) throw new Rechazo(409, 'La llamada está llena.');
    return json(200, this.acceso(llamada, u, nombre, base));
  }

  unirse({ u, datos, base }) {
    const codigo = texto(datos, 'codigo').replace(/[\s-]/g, '');
    if (!/^\d{9}$/.test(codigo)) throw new Rechazo(400, 'El código de la llamada tiene 9 dígitos.');
    const nombre = typeof datos.nombre === 'string' && datos.nombre.trim() !== '' ? datos.nombre.trim() : this.perfilDe(u).nombre;
    return this.entrarA(this.llamadaAbierta(codigo), u, nombre, base);
  }

  participanteDe(llamada, u) {
    return this.activos(llamada).find((p) => p.usuario === u) || null;
  }

  invitar({ u, datos }, codigo) {
    const l = this.llamadaAbierta(codigo);
    if (!this.participanteDe(l, u)) throw new Rechazo(403, 'No participas en esta llamada.');
    const handle = texto(datos, 'handle');
    const otro = this.usuarioDeHandle(handle);
    if (otro === null) throw new Rechazo(404, 'No existe ese usuario.');
    const p = this.perfilDe(otro);
    const enviada = otro !== u && this.invitacionCrear(l, u, otro);
    return json(200, {
      nota: enviada ? `Invitación enviada a @${p.handle}.` : `@${p.handle} no acepta invitaciones tuyas.`,
      en_linea: this.enLinea(otro),
    });
  }

  historialAnotar(llamada, p) {
    if (!this.historiales.has(p.usuario)) this.historiales.set(p.usuario, []);
    const con = [...llamada.participantes.values()].filter((o) => o.usuario !== p.usuario).map((o) => o.nombre);
    this.historiales.get(p.usuario).push({
      titulo: llamada.titulo,
      codigo: llamada.codigo,
      con: [...new Set(con)],
      segundos: Math.max(0, Math.floor((this.m.ahora() - p.entrada) / 1000)),
      fecha: fechaTexto(p.entrada),
    });
  }

  enviar(p, mensaje) {
    if (p.ws && p.ws.readyState === 1) {
      p.ws.send(JSON.stringify(mensaje));
      this.mensajes.push({ codigo: p.codigoLlamada, peer: p.peer, sentido: 'salida', mensaje });
    }
  }

  difundir(llamada, excepto, mensaje) {
    for (const p of llamada.participantes.values()) if (p.peer !== excepto && p.activo) this.enviar(p, mensaje);
  }

  retirar(llamada, p, { codigoCierre = 1000, aviso = null } = {}) {
    if (!p.activo) return;
    p.activo = false;
    this.historialAnotar(llamada, p);
    if (aviso) this.enviar(p, aviso);
    if (p.ws) { const ws = p.ws; p.ws = null; ws.close(codigoCierre, ''); }
    this.difundir(llamada, p.peer, { t: 'salio', peer: p.peer });
  }

  salir({ u, datos }, codigo) {
    const l = this.llamadaAbierta(codigo);
    const p = l.participantes.get(texto(datos, 'peer'));
    if (!p || p.usuario !== u) throw new Rechazo(404, 'No estás en esta llamada con ese participante.');
    this.retirar(l, p);
    return json(200, { ok: true });
  }

  terminar({ u }, codigo) {
    const l = this.llamadaAbierta(codigo);
    if (l.anfitrion !== u) throw new Rechazo(403, 'Solo el anfitrión puede terminar la llamada.');
    l.terminada = true;
    for (const p of l.participantes.values()) {
      if (!p.activo) continue;
      p.activo = false;
      this.historialAnotar(l, p);
      this.enviar(p, { t: 'terminada' });
      if (p.ws) { const ws = p.ws; p.ws = null; ws.close(4003, 'terminada'); }
    }
    return json(200, { ok: true });
  }

  expulsar({ u, datos }, codigo) {
    const l = this.llamadaAbierta(codigo);
    if (l.anfitrion !== u) throw new Rechazo(403, 'Solo el anfitrión puede quitar participantes.');
    const p = l.participantes.get(texto(datos, 'peer'));
    if (!p || !p.activo) throw new Rechazo(404, 'Ese participante no está en la llamada.');
    p.expulsado = true;
    this.retirar(l, p, { codigoCierre: 4004, aviso: { t: 'expulsado' } });
    return json(200, { ok: true });
  }

  pendientes({ u }) {
    const invitaciones = [...this.invitaciones.values()]
      .filter((i) => i.para === u && i.estado === 'pendiente' && !this.llamadas.get(i.codigo).terminada)
      .map((i) => {
        const p = this.perfilDe(i.de);
        return { id: i.id, de: { nombre: p.nombre, handle: p.handle }, titulo: this.llamadas.get(i.codigo).titulo };
      });
    return json(200, { invitaciones });
  }

  responder({ u, datos, base }, id) {
    const inv = this.invitaciones.get(id);
    if (!inv || inv.para !== u) throw new Rechazo(404, 'Esa invitación no existe.');
    const aceptar = logico(datos, 'aceptar');
    const bloquear = datos.bloquear === undefined ? false : logico(datos, 'bloquear');
    if (inv.estado !== 'pendiente') throw new Rechazo(409, 'Esa invitación ya fue respondida.');
    if (bloquear) {
      if (!this.bloqueos.has(u)) this.bloqueos.set(u, new Set());
      this.bloqueos.get(u).add(inv.de);
    }
    if (!aceptar) {
      inv.estado = 'rechazada';
      return json(200, { ok: true });
    }
    const respuesta = this.entrarA(this.llamadaAbierta(inv.codigo), u, this.perfilDe(u).nombre, base);
    inv.estado = 'aceptada';
    return respuesta;
  }

  // One signalling connection: "hola" with the peer token first, then relayed messages.
  conexion(ws) {
    this.sockets.add(ws);
    let yo = null;
    let llamada = null;
    ws.on('close', () => {
      this.sockets.delete(ws);
      if (yo && yo.ws === ws) {
        yo.ws = null;
        if (yo.activo && !llamada.terminada) this.difundir(llamada, yo.peer, { t: 'salio', peer: yo.peer });
      }
    });
    ws.on('message', (datos) => {
      let msg;
      try { msg = JSON.parse(datos.toString('utf8')); } catch { return; }
      if (msg === null || typeof msg !== 'object' || Array.isArray(msg)) return;
      this.mensajes.push({ codigo: llamada ? llamada.codigo : null, peer: yo ? yo.peer : null, sentido: 'entrada', mensaje: msg });
      if (!yo) {
        if (msg.t !== 'hola') {
          ws.send(JSON.stringify({ t: 'error', error: 'Primero envía hola.' }));
          return;
        }
        this.hola(ws, msg, (p, l) => { yo = p; llamada = l; });
        return;
      }
      if (!yo.activo || yo.ws !== ws) return;
      if (msg.t === 'ping') {
        this.enviar(yo, { t: 'pong' });
      } else if (msg.t === 'estado') {
        yo.audio = Boolean(msg.audio);
        yo.video = Boolean(msg.video);
        this.difundir(llamada, yo.peer, { t: 'estado', peer: yo.peer, audio: yo.audio, video: yo.video });
      } else if (msg.t === 'senal') {
        const otro = llamada.participantes.get(String(msg.a));
        if (otro && otro.activo && otro.peer !== yo.peer) this.enviar(otro, { t: 'senal', de: yo.peer, d: msg.d });
      }
    });
  }

  hola(ws, msg, fijar) {
    const acceso = this.tokensSenal.get(typeof msg.token === 'string' ? msg.token : '');
    if (!acceso) { ws.close(4002, 'invitacion vencida'); return; }
    const l = this.llamadas.get(acceso.codigo);
    const p = l.participantes.get(acceso.peer);
    if (l.terminada) { ws.close(4003, 'terminada'); return; }
    if (p.expulsado) { ws.close(4004, 'expulsado'); return; }
    if (!p.activo) { ws.close(4002, 'invitacion vencida'); return; }
    const conectados = this.activos(l).filter((o) => o.ws && o.peer !== p.peer);
    if (conectados.length >= l.max) { ws.close(4005, 'llena'); return; }
    if (p.ws && p.ws !== ws) { const viejo = p.ws; p.ws = null; viejo.close(1000, 'reemplazada'); }
    p.ws = ws;
    p.codigoLlamada = l.codigo;
    fijar(p, l);
    this.actividad.set(p.usuario, this.m.ahora());
    this.enviar(p, {
      t: 'bienvenida',
      max: l.max,
      peers: conectados.map((o) => ({ peer: o.peer, nombre: o.nombre, audio: o.audio, video: o.video })),
    });
    this.difundir(l, p.peer, { t: 'entro', peer: p.peer, nombre: p.nombre });
  }

  // Control: closes signalling sockets (all, or one peer's) with a code, or cuts them.
  cortar({ peer, codigo }) {
    let n = 0;
    for (const l of this.llamadas.values()) {
      for (const p of l.participantes.values()) {
        if (!p.ws || (peer !== undefined && p.peer !== peer)) continue;
        const ws = p.ws;
        if (codigo === undefined) ws.terminate(); else ws.close(codigo, '');
        n += 1;
      }
    }
    return n;
  }

  resumen() {
    return [...this.llamadas.values()].map((l) => ({
      codigo: l.codigo,
      titulo: l.titulo,
      anfitrion: l.anfitrion,
      terminada: l.terminada,
      participantes: [...l.participantes.values()].map((p) => ({
        peer: p.peer, usuario: p.usuario, nombre: p.nombre, activo: p.activo, conectado: Boolean(p.ws),
        audio: p.audio, video: p.video, expulsado: p.expulsado,
      })),
    }));
  }
}
