// The log of every request the fake received on its service ports, for tests to read.
const LIMITE = 20000;

export class Registro {
  constructor() {
    this.entradas = [];
    this.siguiente = 1;
    // Each TCP connection's number, so a test sees which requests shared one.
    this.conexiones = new WeakMap();
    this.siguienteConexion = 1;
  }

  conexionDe(socket) {
    if (!this.conexiones.has(socket)) this.conexiones.set(socket, this.siguienteConexion++);
    return this.conexiones.get(socket);
  }

  anotar(puerto, req, cuerpo) {
    const url = new URL(req.url, 'http://x');
    const parametros = {};
    for (const [k, v] of url.searchParams) {
      if (k in parametros) {
        parametros[k] = [].concat(parametros[k], v);
      } else {
        parametros[k] = v;
      }
    }
    const texto = cuerpo.toString('utf8');
    let json = null;
    if (texto.length > 0) {
      try { json = JSON.parse(texto); } catch { json = null; }
    }
    const entrada = {
      n: this.siguiente++,
      t: Date.now(),
      puerto,
      conexion: this.conexionDe(req.socket),
      metodo: req.method,
      // The Host header without its port, and the name the client asked for in TLS.
      anfitrion: (req.headers.host || '').replace(/:\d+$/, ''),
      sni: req.socket.servername || null,
      ruta: url.pathname,
      consulta: url.search.startsWith('?') ? url.search.slice(1) : '',
      parametros,
      cabeceras: { ...req.headers },
      cabecerasCrudas: req.rawHeaders.slice(),
      cuerpo: texto,
      json,
      estado: null,
    };
    this.entradas.push(entrada);
    if (this.entradas.length > LIMITE) this.entradas.splice(0, this.entradas.length - LIMITE);
    return entrada;
  }

  // Entries from number `desde` on, optionally only those whose path begins with `ruta`
  // (and of that method, or sent to that host).
  leer({ desde = 0, ruta = '', metodo = '', anfitrion = '' } = {}) {
    return this.entradas.filter((e) => e.n >= desde
      && (ruta === '' || e.ruta.startsWith(ruta))
      && (metodo === '' || e.metodo === metodo)
      && (anfitrion === '' || e.anfitrion === anfitrion));
  }

  vaciar() {
    this.entradas = [];
  }
}
