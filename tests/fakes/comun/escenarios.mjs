// Scenario knobs a test sets through the control port: rules that change how matching
// requests are answered, and a count of connections to drop as they arrive. A fake may add
// actions of its own (checked by `validar`) and names of redirects it understands.
const ACCIONES = ['retraso_ms', 'soltar', 'aplicar_y_soltar', 'aplicar_y_tardar_ms', 'estado', 'cuerpo', 'cuerpo_base64',
  'cabeceras', 'quitar_cabeceras', 'redirigir', 'goteo', 'cortar_tras', 'sin_longitud'];
const REDIRECCIONES = ['misma', 'otro', 'http'];

export class Escenarios {
  constructor({ acciones = [], redirecciones = [], validar = () => {} } = {}) {
    this.acciones = [...ACCIONES, ...acciones];
    this.redirecciones = [...REDIRECCIONES, ...redirecciones];
    this.validarPropias = validar;
    this.reiniciar();
  }

  reiniciar() {
    this.reglas = [];
    this.siguiente = 1;
    this.soltarPendientes = { http: 0, https: 0, todos: 0 };
    this.soltadas = 0;
  }

  // Checks a rule as the control port receives it and stores it; answers it with its id.
  agregar(datos) {
    if (datos === null || typeof datos !== 'object' || Array.isArray(datos)) {
      throw new Error('la regla debe ser un objeto');
    }
    const regla = { ...datos };
    if (regla.ruta !== undefined && typeof regla.ruta !== 'string') throw new Error('ruta debe ser texto');
    if (regla.metodo !== undefined && typeof regla.metodo !== 'string') throw new Error('metodo debe ser texto');
    if (regla.anfitrion !== undefined && typeof regla.anfitrion !== 'string') throw new Error('anfitrion debe ser texto');
    if (regla.solicitud !== undefined && typeof regla.solicitud !== 'string') throw new Error('solicitud debe ser texto');
    if (regla.puerto !== undefined && !['http', 'https'].includes(regla.puerto)) {
      throw new Error('puerto debe ser "http" o "https"');
    }
    if (regla.veces === undefined) regla.veces = 1;
    if (!Number.isInteger(regla.veces) || regla.veces < 0) throw new Error('veces debe ser un entero >= 0 (0: siempre)');
    if (!this.acciones.some((a) => regla[a] !== undefined)) {
      throw new Error(`la regla no hace nada: use alguna de ${this.acciones.join(', ')}`);
    }
    if (regla.estado !== undefined && !(Number.isInteger(regla.estado) && regla.estado >= 100 && regla.estado <= 999)) {
      throw new Error('estado debe ser un código HTTP');
    }
    if (regla.cuerpo !== undefined && typeof regla.cuerpo !== 'string') throw new Error('cuerpo debe ser texto');
    if (regla.cuerpo_base64 !== undefined && typeof regla.cuerpo_base64 !== 'string') {
      throw new Error('cuerpo_base64 debe ser texto');
    }
    if (regla.cabeceras !== undefined && (regla.cabeceras === null || typeof regla.cabeceras !== 'object'
      || Object.values(regla.cabeceras).some((v) => typeof v !== 'string'))) {
      throw new Error('cabeceras es un objeto de textos');
    }
    if (regla.quitar_cabeceras !== undefined && !(Array.isArray(regla.quitar_cabeceras)
      && regla.quitar_cabeceras.every((v) => typeof v === 'string'))) {
      throw new Error('quitar_cabeceras es una lista de nombres');
    }
    if (regla.goteo !== undefined) {
      const g = regla.goteo;
      if (!g || !Number.isInteger(g.bytes) || g.bytes < 1 || !Number.isInteger(g.intervalo_ms) || g.intervalo_ms < 0) {
        throw new Error('goteo es {bytes >= 1, intervalo_ms >= 0}');
      }
    }
    if (regla.cortar_tras !== undefined && !(Number.isInteger(regla.cortar_tras) && regla.cortar_tras >= 0)) {
      throw new Error('cortar_tras debe ser un entero >= 0');
    }
    for (const clave of ['retraso_ms', 'aplicar_y_tardar_ms']) {
      if (regla[clave] !== undefined && !(Number.isInteger(regla[clave]) && regla[clave] >= 0)) {
        throw new Error(`${clave} debe ser un entero >= 0`);
      }
    }
    if (regla.aplicar_y_soltar !== undefined && regla.aplicar_y_soltar !== true) {
      throw new Error('aplicar_y_soltar sólo puede ser true');
    }
    // Both act after the service did its work: a rule that answers in its place has nothing to apply.
    const aplica = regla.aplicar_y_soltar !== undefined || regla.aplicar_y_tardar_ms !== undefined;
    const reemplaza = ['soltar', 'estado', 'cuerpo', 'cuerpo_base64', 'redirigir'].some((a) => regla[a] !== undefined);
    if (aplica && reemplaza) {
      throw new Error('aplicar_y_soltar y aplicar_y_tardar_ms van con la respuesta del servicio (sin soltar, estado, cuerpo ni redirigir)');
    }
    if (regla.redirigir !== undefined) {
      const r = regla.redirigir;
      const valido = typeof r === 'string' && (this.redirecciones.includes(r) || /^[a-z]+:\/\//i.test(r));
      if (!valido) throw new Error(`redirigir es ${this.redirecciones.map((n) => `"${n}"`).join(', ')} o una dirección absoluta`);
    }
    this.validarPropias(regla);
    regla.id = this.siguiente++;
    regla.usadas = 0;
    this.reglas.push(regla);
    return regla;
  }

  // The first rule that matches the request, counted as used (and removed when spent).
  // `solicitud`: the request id its JSON body carries (member "solicitud"), or null.
  tomar(puerto, metodo, ruta, anfitrion = '', solicitud = null) {
    const i = this.reglas.findIndex((r) => (r.puerto === undefined || r.puerto === puerto)
      && (r.metodo === undefined || r.metodo.toUpperCase() === metodo)
      && (r.anfitrion === undefined || r.anfitrion === anfitrion)
      && (r.solicitud === undefined || r.solicitud === solicitud)
      && (r.ruta === undefined || ruta.startsWith(r.ruta)));
    if (i < 0) return null;
    const regla = this.reglas[i];
    regla.usadas += 1;
    if (regla.veces !== 0 && regla.usadas >= regla.veces) this.reglas.splice(i, 1);
    return regla;
  }

  soltar(n, puerto) {
    this.soltarPendientes[puerto || 'todos'] += n;
  }

  // Whether a connection that just arrived on this port must be dropped.
  soltarConexion(puerto) {
    for (const clave of [puerto, 'todos']) {
      if (this.soltarPendientes[clave] > 0) {
        this.soltarPendientes[clave] -= 1;
        this.soltadas += 1;
        return true;
      }
    }
    return false;
  }
}
