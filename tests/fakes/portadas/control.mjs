// The cover fake's control port: reset, state and seeding; rules, the log and the rest are
// comun/control.mjs.
import { ControlConModelo } from '../comun/control.mjs';

export class ControlPortadas extends ControlConModelo {
  constructor(partes) {
    super(partes, {
      'POST /sembrar': (datos) => {
        partes.modelo.sembrar(datos);
        return partes.modelo.estado();
      },
    });
  }
}
