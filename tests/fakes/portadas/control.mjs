// The cover fake's control port: reset, seed and state; rules, the log and the rest are
// comun/control.mjs.
import { controlAtender } from '../comun/control.mjs';
import { json } from '../comun/respuestas.mjs';

export class ControlPortadas {
  constructor({ modelo, escenarios, registro, parar }) {
    Object.assign(this, { modelo, escenarios, registro, parar });
  }

  atender(req, url, cuerpo) {
    return controlAtender(req, url, cuerpo, this, (clave, datos) => {
      switch (clave) {
        case 'POST /reiniciar':
          this.modelo.reiniciar();
          this.escenarios.reiniciar();
          this.registro.vaciar();
          return json(200, this.modelo.estado());
        case 'POST /sembrar': this.modelo.sembrar(datos); return json(200, this.modelo.estado());
        case 'GET /estado': return json(200, this.modelo.estado());
        default: return null;
      }
    });
  }
}
