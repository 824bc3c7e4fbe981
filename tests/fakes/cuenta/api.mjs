// The service under /api/cantarel/ (all but the video calls), the media path and covers.
import { fechaTexto, hexAleatorio } from './modelo.mjs';
import { medioResponder, pngGenerar } from './medios.mjs';
import { binario, error, html, json } from '../comun/respuestas.mjs';
import { Rechazo, TEXTO_TOKEN, entero, logico, objetoCuerpo, texto } from '../comun/validar.mjs';

const PREFIJO = '/api/cantarel/';
const COMANDOS = ['play_pause', 'next', 'volume', 'permisos'];
const ESTADOS_PEDIDO = ['sonando', 'tocada', 'omitida'];
const ANUNCIO_MAXIMO = 280;
const CAMPOS_REGISTRO = ['arquitectura', 'equipo_id', 'instalacion', 'nombre', 'so', 'tipo_id', 'token',
  'version_app', 'version_so'];

function baneado(motivo) {
  return new Rechazo(403, motivo, { codigo: 'EQUIPO_BANEADO' });
}

function noRegistrado() {
  return new Rechazo(401, 'Este equipo no está registrado.', { codigo: 'EQUIPO_NO_REGISTRADO' });
}

// A request id as peers expect it: a version-4 UUID in lower case, 8-4-4-4-12.
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function pistaTexto(p) {
  return `${p.title} — ${p.artist}`;
}

export class Api {
  // `solicitudesV4`: refuse, as a server that checks them does, request ids of another form.
  constructor(modelo, almacen, { solicitudesV4 = false } = {}) {
    this.m = modelo;
    this.almacen = almacen;
    this.solicitudesV4 = solicitudesV4;
    // [method, path below /api/cantarel/ (text or pattern), handler, needs the account]
    this.rutas = [
      ['POST', 'entrar', this.entrar, false],
      ['GET', 'verificar', this.verificar, true],
      ['GET', 'estado', this.estado, true],
      ['GET', 'catalogo', this.catalogo, true],
      ['POST', 'credito', this.credito, true],
      ['POST', 'reiniciar', this.reiniciarSaldo, true],
      ['POST', 'monedas', this.monedas, true],
      ['POST', 'folio', this.folio, true],
      ['POST', 'entrada', this.entrada, true],
      ['GET', 'tarifas', this.tarifasLeer, true],
      ['POST', 'tarifas', this.tarifasGuardar, true],
      ['GET', 'cola', this.cola, true],
      ['POST', /^cola\/(-?\d+)\/estado$/, this.colaEstado, true],
      ['GET', 'anuncios', this.anunciosLeer, true],
      ['POST', 'equipos/registrar', this.registrar, false],
      ['POST', 'equipos/latido', this.latido, false],
      ['GET', 'control', this.controlLeer, true],
      ['POST', 'control', this.controlGuardar, true],
      ['GET', 'historial', this.historial, true],
      ['POST', 'bloquear', this.bloquear, true],
      ['POST', 'desbloquear', this.desbloquear, true],
      ['POST', 'favorito', this.favorito, true],
      ['POST', 'comando', this.comando, true],
      ['POST', 'equipos/comando', this.equipoComando, true],
      ['GET', 'equipos', this.equipos, true],
    ];
  }

  // Answers one request as a reply value; `base` is the origin the client used.
  async atender(req, url, cuerpo, base) {
    try {
      if (url.pathname === '/player/media') return await this.medio(req, url);
      const portada = /^\/portadas\/(\d+)\.png$/.exec(url.pathname);
      if (portada) {
        if (req.method !== 'GET' && req.method !== 'HEAD') return error(405, 'Método no permitido.');
        const i = Number(portada[1]);
        return binario(200, 'image/png', pngGenerar((i * 53) % 256, (i * 97) % 256, (i * 151) % 256));
      }
      if (!url.pathname.startsWith(PREFIJO)) return html(404, 'Not Found');
      return await this.api(req, url, cuerpo, base);
    } catch (e) {
      if (e instanceof Rechazo) return error(e.estado, e.message, e.extra);
      throw e;
    }
  }

  async api(req, url, cuerpo, base) {
    const resto = url.pathname.slice(PREFIJO.length);
    const candidatas = this.rutas.filter(([, ruta]) => (typeof ruta === 'string' ? ruta === resto : ruta.test(resto)));
    if (candidatas.length === 0) return html(404, 'Not Found');
    const ruta = candidatas.find(([metodo]) => metodo === req.method);
    if (!ruta) {
      const r = error(405, 'Método no permitido.');
      r.cabeceras.Allow = candidatas.map(([metodo]) => metodo).join(', ');
      return r;
    }
    const [metodo, patron, manejador, necesitaCuenta] = ruta;
    this.baneoRevisar(req);
    const datos = metodo === 'POST' ? objetoCuerpo(cuerpo) : {};
    let cuenta = null;
    if (necesitaCuenta) {
      const token = metodo === 'POST' ? datos.token : url.searchParams.get('token');
      cuenta = this.m.cuentaDeToken(token);
      if (!cuenta) throw new Rechazo(401, TEXTO_TOKEN);
    }
    const grupos = typeof patron === 'string' ? [] : patron.exec(resto).slice(1);
    return manejador.call(this, { req, url, datos, cuenta, base, grupos });
  }

  // Every request that carries the identity of a banned device is refused with its code.
  baneoRevisar(req) {
    const motivo = this.m.baneoDe({
      equipoId: req.headers['x-ruk-device'], sesion: req.headers['x-ruk-session'],
    });
    if (motivo !== null) throw baneado(motivo);
  }

  entrar({ datos }) {
    if (typeof datos.usuario !== 'string' || typeof datos.clave !== 'string') {
      throw new Rechazo(400, 'Faltan el usuario o la contraseña.');
    }
    const c = this.m.cuentas.get(datos.usuario);
    if (!c || c.clave !== datos.clave) throw new Rechazo(401, 'Usuario o contraseña incorrectos.');
    return json(200, { token: this.m.tokenNuevo(c), perfil: this.m.perfil(c) });
  }

  verificar({ cuenta }) {
    return json(200, { ok: true, perfil: this.m.perfil(cuenta) });
  }

  // The status poll hands out the account's remote commands one at a time, oldest first.
  estado({ cuenta }) {
    const siguiente = cuenta.comandos.shift();
    return json(200, { perfil: this.m.perfil(cuenta), comando: siguiente ? siguiente.comando : null });
  }

  catalogo({ cuenta, base }) {
    return json(200, {
      perfil: this.m.perfil(cuenta),
      media: this.m.catalogo.map((p) => this.m.pistaServidor(p, base)),
      favoritos: cuenta.favoritos.slice(),
      costo_credito: this.m.tarifas.costoCredito,
      valor_moneda: this.m.tarifas.valorMoneda,
    });
  }

  // The request id of an operation that moves credits. Empty, it is refused by the operation.
  solicitud(datos) {
    const s = texto(datos, 'solicitud');
    if (this.solicitudesV4 && s !== '' && !UUID_V4.test(s)) {
      throw new Rechazo(400, `La solicitud no es un UUID de versión 4: ${s}`);
    }
    return s;
  }

  // A request id that already succeeded answers the same reply again and moves nothing.
  repetida(cuenta, tipo, solicitud, hacer) {
    const clave = `${cuenta.usuario}\n${tipo}\n${solicitud}`;
    const guardada = this.m.solicitudes.get(clave);
    if (guardada) return json(200, guardada);
    const valor = hacer();
    if (valor.ok) this.m.solicitudes.set(clave, valor);
    return json(200, valor);
  }

  cargar(cuenta, cantidad, origen) {
    cuenta.creditos += cantidad;
    cuenta.cargas.push({ cantidad, origen, t: this.m.ahora() });
  }

  credito({ datos, cuenta }) {
    const t = texto(datos, 't');
    const solicitud = this.solicitud(datos);
    if (solicitud === '') return json(200, { ok: false, error: 'Falta el identificador de la solicitud.' });
    return this.repetida(cuenta, 'credito', solicitud, () => {
      const pista = this.m.pistaDeRuta(t);
      if (!pista) return { ok: false, error: 'La canción no existe en el catálogo.' };
      const titulo = pista.title.trim().toLowerCase();
      if (cuenta.bloqueadas.some((b) => b.title.trim().toLowerCase() === titulo)) {
        return { ok: false, error: 'Esta canción está bloqueada en este bar.' };
      }
      const costo = this.m.tarifas.costoCredito;
      if (cuenta.creditos < costo) return { ok: false, error: 'Saldo insuficiente.', creditos: cuenta.creditos };
      cuenta.creditos -= costo;
      const ahora = this.m.ahora();
      cuenta.reproducciones.push({ pista: pistaTexto(pista), t: ahora });
      cuenta.ahora = { pista: pistaTexto(pista), cuando: fechaTexto(ahora) };
      return { ok: true, creditos: cuenta.creditos, cobrado: costo };
    });
  }

  reiniciarSaldo({ datos, cuenta }) {
    const solicitud = this.solicitud(datos);
    if (solicitud === '') return json(200, { ok: false, error: 'Falta el identificador de la solicitud.' });
    return this.repetida(cuenta, 'reiniciar', solicitud, () => {
      if (cuenta.rol !== 'bar' && cuenta.rol !== 'admin') {
        return { ok: false, error: 'Tu cuenta no puede reiniciar el saldo.' };
      }
      cuenta.creditos = 0;
      return { ok: true, creditos: 0 };
    });
  }

  monedasHabilitadas(cuenta) {
    return cuenta.monedas && this.m.tarifas.monedasActivas;
  }

  monedas({ cuenta }) {
    if (!this.monedasHabilitadas(cuenta)) {
      return json(200, { ok: false, error: 'Las monedas no están habilitadas en esta cuenta.' });
    }
    const agregado = this.m.tarifas.valorMoneda;
    this.cargar(cuenta, agregado, 'moneda');
    cuenta.monedasPorCanal.manual += 1;
    return json(200, { ok: true, agregado, creditos: cuenta.creditos });
  }

  // Vouchers are single-use across the whole server; the code must match exactly.
  folio({ datos, cuenta }) {
    const codigo = texto(datos, 'code');
    const f = this.m.folios.get(codigo);
    if (!f) return json(200, { ok: false, error: 'El folio no existe.' });
    if (f.usado) return json(200, { ok: false, error: 'Este folio ya fue usado.' });
    f.usado = true;
    f.usadoPor = cuenta.usuario;
    this.cargar(cuenta, f.creditos, 'folio');
    return json(200, { ok: true, agregado: f.creditos, creditos: cuenta.creditos });
  }

  entrada({ datos, cuenta }) {
    const canal = entero(datos, 'canal');
    const unidades = entero(datos, 'unidades');
    const solicitud = this.solicitud(datos);
    if (canal !== 1 && canal !== 2) return json(200, { ok: false, error: 'Monedero inválido.' });
    if (unidades < 1 || unidades > 100) return json(200, { ok: false, error: 'Unidades inválidas.' });
    if (solicitud === '') return json(200, { ok: false, error: 'Falta el identificador de la solicitud.' });
    return this.repetida(cuenta, 'entrada', solicitud, () => {
      if (!this.monedasHabilitadas(cuenta)) {
        return { ok: false, error: 'Las monedas no están habilitadas en esta cuenta.' };
      }
      const agregado = unidades * this.m.tarifas.valorMoneda;
      this.cargar(cuenta, agregado, `monedero ${canal}`);
      cuenta.monedasPorCanal[canal] += unidades;
      return { ok: true, agregado, creditos: cuenta.creditos };
    });
  }

  tarifasDe(cuenta) {
    const t = this.m.tarifas;
    return {
      costoCredito: t.costoCredito,
      valorMoneda: t.valorMoneda,
      monedasActivas: t.monedasActivas,
      denominacionMoneda: t.denominacionMoneda,
      moneda: t.moneda,
      editable: cuenta.rol === 'admin',
    };
  }

  tarifasLeer({ cuenta }) {
    return json(200, this.tarifasDe(cuenta));
  }

  // Only an administrator edits the tariffs; the server stores the price rounded to cents.
  tarifasGuardar({ datos, cuenta }) {
    if (cuenta.rol !== 'admin') throw new Rechazo(403, 'Solo un administrador puede cambiar las tarifas.');
    const t = datos.tarifas;
    if (t === null || typeof t !== 'object' || Array.isArray(t)) throw new Rechazo(400, 'Faltan las tarifas.');
    const costo = entero(t, 'costoCredito');
    const valor = entero(t, 'valorMoneda');
    const activas = logico(t, 'monedasActivas');
    const moneda = texto(t, 'moneda');
    const denominacion = t.denominacionMoneda;
    if (costo < 1 || costo > 100) throw new Rechazo(400, 'El precio por canción debe estar entre 1 y 100 créditos.');
    if (valor < 1 || valor > 1000) throw new Rechazo(400, 'El valor de la moneda debe estar entre 1 y 1000 créditos.');
    if (typeof denominacion !== 'number' || !(denominacion >= 0.01 && denominacion <= 100000)) {
      throw new Rechazo(400, 'La denominación debe estar entre 0.01 y 100000.');
    }
    if (!/^[A-Z]{3}$/.test(moneda)) throw new Rechazo(400, 'La divisa debe ser un código de tres letras.');
    Object.assign(this.m.tarifas, {
      costoCredito: costo, valorMoneda: valor, monedasActivas: activas,
      denominacionMoneda: Math.round(denominacion * 100) / 100, moneda,
    });
    return json(200, this.tarifasDe(cuenta));
  }

  cola({ cuenta }) {
    const items = this.m.pedidos.filter((p) => p.usuario === cuenta.usuario && p.estado === 'pendiente')
      .map((p) => ({ id: p.id, ruta: p.ruta, titulo: p.titulo, artista: p.artista, prioridad: p.prioridad, sin_cobro: p.sin_cobro }));
    return json(200, { items });
  }

  // "sonando" takes a request out of the pending list; every report is kept in order.
  colaEstado({ datos, cuenta, grupos }) {
    const id = Number(grupos[0]);
    const nuevo = texto(datos, 'estado');
    if (!ESTADOS_PEDIDO.includes(nuevo)) throw new Rechazo(400, 'Estado de pedido inválido.');
    const p = this.m.pedidos.find((x) => x.id === id && x.usuario === cuenta.usuario);
    if (!p) throw new Rechazo(404, 'El pedido no existe.');
    p.estado = nuevo;
    p.informes.push({ estado: nuevo, t: this.m.ahora() });
    return json(200, { ok: true, id, estado: nuevo });
  }

  anunciosLeer() {
    return json(200, { cada: this.m.anuncios.cada, anuncios: this.m.anuncios.anuncios });
  }

  // token and equipo_id are required; the other members, when sent, are texts (the
  // jukebox always sends all nine).
  registrar({ datos }) {
    for (const k of CAMPOS_REGISTRO) if (k === 'token' || k === 'equipo_id' || k in datos) texto(datos, k);
    const cuenta = this.m.cuentaDeToken(datos.token);
    if (!cuenta) throw new Rechazo(401, TEXTO_TOKEN);
    const equipoId = datos.equipo_id;
    if (equipoId === '') throw new Rechazo(400, 'Falta el identificador del equipo.');
    const motivo = this.m.baneoDe({ equipoId });
    if (motivo !== null) throw baneado(motivo);
    let s = [...this.m.sesiones.values()].find((x) => x.equipo_id === equipoId && x.usuario === cuenta.usuario);
    if (!s) {
      const id = `ses-${hexAleatorio(8)}`;
      s = { id, usuario: cuenta.usuario, ultimo_latido: null, latidos: 0, ultimoCuerpo: null, comandos: [], registros: 0 };
      this.m.sesiones.set(id, s);
    }
    for (const k of CAMPOS_REGISTRO) if (k !== 'token') s[k] = datos[k] ?? '';
    s.clave = hexAleatorio(16);
    s.registros += 1;
    s.mediaQuery = `disp=${s.id}`;
    return json(200, { ok: true, sesion: s.id, clave: s.clave, mediaQuery: s.mediaQuery, ultimoLatido: s.ultimo_latido });
  }

  // The heartbeat must carry the identity a registration gave; it hands out one queued
  // command of this device per beat, with its own id.
  latido({ req, datos }) {
    const s = this.m.sesiones.get(req.headers['x-ruk-session'] || '');
    if (!s || s.clave !== req.headers['x-ruk-key'] || s.equipo_id !== req.headers['x-ruk-device']) throw noRegistrado();
    this.latidoRevisar(datos);
    const cuenta = this.m.cuentaDeToken(datos.token);
    if (!cuenta) throw new Rechazo(401, TEXTO_TOKEN);
    if (cuenta.usuario !== s.usuario) throw noRegistrado();
    s.ultimo_latido = fechaTexto(this.m.ahora());
    s.latidos += 1;
    s.ultimoCuerpo = datos;
    const c = s.comandos.shift();
    return json(200, {
      ok: true,
      sesion: s.id,
      ultimoLatido: s.ultimo_latido,
      mediaQuery: s.mediaQuery,
      comando: c ? c.comando : null,
      comandoId: c ? c.comandoId : null,
    });
  }

  // The members every heartbeat carries; `sistema` is optional and, when sent, an object.
  latidoRevisar(datos) {
    texto(datos, 'token');
    texto(datos, 'version_app');
    logico(datos, 'ubicacion_activa');
    if (!Number.isSafeInteger(datos.uptime) || datos.uptime < 0) throw new Rechazo(400, 'uptime debe ser un entero >= 0.');
    for (const k of ['metricas', 'ubicacion']) if (!(k in datos)) throw new Rechazo(400, `Falta el campo "${k}".`);
    if ('sistema' in datos && (datos.sistema === null || typeof datos.sistema !== 'object' || Array.isArray(datos.sistema))) {
      throw new Rechazo(400, 'sistema debe ser un objeto.');
    }
    if (!datos.ubicacion_activa && datos.ubicacion !== null) throw new Rechazo(400, 'Sin ubicación activa, ubicacion debe ser null.');
  }

  bloqueadasDe(cuenta) {
    return cuenta.bloqueadas.map((b) => ({ id: b.id, title: b.title }));
  }

  controlLeer({ cuenta }) {
    const recientes = cuenta.reproducciones.slice(-10).reverse().map((r) => `${r.pista} (${fechaTexto(r.t)})`);
    return json(200, {
      perfil: this.m.perfil(cuenta),
      bloqueadas: this.bloqueadasDe(cuenta),
      recientes,
      ahora: cuenta.ahora,
    });
  }

  controlGuardar({ datos, cuenta }) {
    const anuncio = texto(datos, 'anuncio');
    const activo = logico(datos, 'anuncio_activo');
    const mantenimiento = logico(datos, 'mantenimiento');
    const umbral = entero(datos, 'umbral_bajo');
    if ([...anuncio].length > ANUNCIO_MAXIMO) throw new Rechazo(400, `El anuncio admite hasta ${ANUNCIO_MAXIMO} caracteres.`);
    if (umbral < 0 || umbral > 1000) throw new Rechazo(400, 'El umbral de saldo bajo debe estar entre 0 y 1000.');
    Object.assign(cuenta, { anuncio, anuncioActivo: activo, mantenimiento, umbralBajo: umbral });
    return json(200, { perfil: this.m.perfil(cuenta) });
  }

  historial({ url, cuenta }) {
    const periodo = url.searchParams.get('periodo') || '';
    const orden = url.searchParams.get('orden') || '';
    if (!/^\d{1,4}$/.test(periodo) || Number(periodo) < 1) throw new Rechazo(400, 'Periodo inválido.');
    if (orden !== 'newest' && orden !== 'oldest') throw new Rechazo(400, 'Orden inválido.');
    const ahora = this.m.ahora();
    const desde = ahora - Number(periodo) * 86400000;
    const ordenar = (lista) => (orden === 'newest' ? lista.slice().reverse() : lista.slice());
    const plays = cuenta.reproducciones.filter((r) => r.t >= desde);
    const conteo = new Map();
    for (const r of plays) conteo.set(r.pista, (conteo.get(r.pista) || 0) + 1);
    const populares = [...conteo].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))
      .slice(0, 20).map(([pista, veces]) => ({ pista, veces }));
    const hoy = fechaTexto(ahora).slice(0, 10);
    const mes = hoy.slice(0, 7);
    return json(200, {
      reproducciones: ordenar(plays).map((r) => ({ pista: r.pista, fecha: fechaTexto(r.t) })),
      creditos: ordenar(cuenta.cargas.filter((c) => c.t >= desde)).map((c) => ({ cantidad: c.cantidad, fecha: fechaTexto(c.t) })),
      populares,
      resumen: {
        hoy: cuenta.reproducciones.filter((r) => fechaTexto(r.t).startsWith(hoy)).length,
        total: cuenta.reproducciones.length,
        cargadoMes: cuenta.cargas.filter((c) => fechaTexto(c.t).startsWith(mes)).reduce((s, c) => s + c.cantidad, 0),
        saldo: cuenta.creditos,
      },
    });
  }

  bloquear({ datos, cuenta }) {
    const titulo = texto(datos, 'title');
    if (titulo.trim() === '') throw new Rechazo(400, 'Escribe el título de la canción.');
    const clave = titulo.trim().toLowerCase();
    if (!cuenta.bloqueadas.some((b) => b.title.trim().toLowerCase() === clave)) {
      cuenta.bloqueadas.push({ id: this.m.siguienteBloqueo++, title: titulo });
    }
    return json(200, { bloqueadas: this.bloqueadasDe(cuenta) });
  }

  desbloquear({ datos, cuenta }) {
    const id = entero(datos, 'id');
    const i = cuenta.bloqueadas.findIndex((b) => b.id === id);
    if (i < 0) throw new Rechazo(404, 'Ese bloqueo no existe.');
    cuenta.bloqueadas.splice(i, 1);
    return json(200, { bloqueadas: this.bloqueadasDe(cuenta) });
  }

  // One request both adds and removes a favourite.
  favorito({ datos, cuenta }) {
    const ruta = texto(datos, 'path');
    const pista = this.m.pistaDeRuta(ruta);
    if (!pista) throw new Rechazo(404, 'La canción no existe en el catálogo.');
    const i = cuenta.favoritos.indexOf(pista.path);
    if (i >= 0) cuenta.favoritos.splice(i, 1); else cuenta.favoritos.push(pista.path);
    return json(200, { favoritos: cuenta.favoritos.slice() });
  }

  comandoTexto(datos) {
    const orden = texto(datos, 'command');
    const valor = entero(datos, 'value');
    if (!COMANDOS.includes(orden)) throw new Rechazo(400, 'Comando desconocido.');
    if (orden === 'volume' && (valor < 0 || valor > 100)) throw new Rechazo(400, 'El volumen va de 0 a 100.');
    return orden === 'volume' ? `volume:${valor}` : orden;
  }

  comando({ datos, cuenta }) {
    const comando = this.comandoTexto(datos);
    cuenta.comandos.push({ comando, comandoId: this.m.comandoId() });
    return json(200, { ok: true });
  }

  equipoComando({ datos, cuenta }) {
    const sesion = texto(datos, 'sesion');
    const comando = this.comandoTexto(datos);
    const s = this.m.sesiones.get(sesion);
    if (!s || s.usuario !== cuenta.usuario) return json(404, { ok: false, error: 'Ese equipo no existe en esta cuenta.' });
    const comandoId = this.m.comandoId();
    s.comandos.push({ comando, comandoId });
    return json(200, { ok: true, comandoId });
  }

  equipos({ cuenta }) {
    const sesiones = [...this.m.sesiones.values()].filter((s) => s.usuario === cuenta.usuario).map((s) => ({
      id: s.id,
      nombre: s.nombre,
      so: s.so,
      version_app: s.version_app,
      equipo_id: s.equipo_id,
      ultimo_latido: s.ultimo_latido,
      baneado: this.m.baneos.has(s.equipo_id),
    }));
    return json(200, { sesiones });
  }

  // The media path: the account token in the query, byte ranges, HEAD.
  async medio(req, url) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      const r = error(405, 'Método no permitido.');
      r.cabeceras.Allow = 'GET, HEAD';
      return r;
    }
    this.baneoRevisar(req);
    if (!this.m.cuentaDeToken(url.searchParams.get('token'))) throw new Rechazo(401, TEXTO_TOKEN);
    const f = url.searchParams.get('f');
    const pista = f === null ? null : this.m.porArchivo.get(f);
    if (!pista) throw new Rechazo(404, 'El archivo no existe.');
    const archivo = await this.almacen.archivo(pista);
    return medioResponder(req, archivo, pista.tipoContenido);
  }
}
