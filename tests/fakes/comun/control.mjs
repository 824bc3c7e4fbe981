// What every fake's control port answers besides its own routes: health, scenario rules,
// connections to drop, the request log and stop. Bodies are JSON objects; a refusal answers
// its status (400 for a plain error) with {"error"}.
import { error, json } from './respuestas.mjs';
import { Rechazo, objetoCuerpo } from './validar.mjs';

// `propias(clave, datos, url)` answers the fake's own routes ("POST /sembrar"…), or nothing
// for a route it does not have.
export async function controlAtender(req, url, cuerpo, { escenarios, registro, parar }, propias) {
  try {
    const datos = req.method === 'POST' && cuerpo.length > 0 ? objetoCuerpo(cuerpo) : {};
    const clave = `${req.method} ${url.pathname}`;
    switch (clave) {
      case 'GET /salud': return json(200, { ok: true });
      case 'POST /reglas': return json(200, escenarios.agregar(datos));
      case 'GET /reglas': return json(200, escenarios.reglas);
      case 'DELETE /reglas': {
        // ?id=N removes that rule alone (the one a test no longer wants, the others staying).
        if (!url.searchParams.has('id')) { escenarios.reglas = []; return json(200, { ok: true }); }
        const id = Number(url.searchParams.get('id'));
        const antes = escenarios.reglas.length;
        escenarios.reglas = escenarios.reglas.filter((r) => r.id !== id);
        if (escenarios.reglas.length === antes) throw new Rechazo(404, `no hay regla ${url.searchParams.get('id')}`);
        return json(200, { ok: true });
      }
      case 'POST /soltar': {
        if (!Number.isInteger(datos.n) || datos.n < 0) throw new Rechazo(400, 'n debe ser un entero >= 0');
        if (datos.puerto !== undefined && !['http', 'https'].includes(datos.puerto)) throw new Rechazo(400, 'puerto es "http" o "https"');
        escenarios.soltar(datos.n, datos.puerto);
        return json(200, { ok: true, pendientes: escenarios.soltarPendientes });
      }
      case 'GET /registro': return json(200, registro.leer({
        desde: Number(url.searchParams.get('desde') || 0),
        ruta: url.searchParams.get('ruta') || '',
        metodo: url.searchParams.get('metodo') || '',
        anfitrion: url.searchParams.get('anfitrion') || '',
      }));
      case 'DELETE /registro': registro.vaciar(); return json(200, { ok: true });
      case 'POST /parar': setImmediate(parar); return json(200, { ok: true });
      default: return (await propias(clave, datos, url)) || error(404, `no existe ${clave} en el control`);
    }
  } catch (e) {
    if (e instanceof Rechazo) return error(e.estado, e.message);
    if (e instanceof Error) return error(400, e.message);
    throw e;
  }
}

// The control port of a fake whose world is one model (`estado()`, `reiniciar()`): reset
// (the model, the rules and the log), state, and the fake's own routes, each answering JSON:
// `rutas` = {"POST /sembrar": (datos) => answer}.
export class ControlConModelo {
  constructor({ modelo, escenarios, registro, parar }, rutas = {}) {
    Object.assign(this, { modelo, escenarios, registro, parar, rutas });
  }

  atender(req, url, cuerpo) {
    return controlAtender(req, url, cuerpo, this, (clave, datos) => {
      if (clave === 'POST /reiniciar') {
        this.modelo.reiniciar();
        this.escenarios.reiniciar();
        this.registro.vaciar();
        return json(200, this.modelo.estado());
      }
      if (clave === 'GET /estado') return json(200, this.modelo.estado());
      const ruta = this.rutas[clave];
      return ruta ? json(200, ruta(datos)) : null;
    });
  }
}
