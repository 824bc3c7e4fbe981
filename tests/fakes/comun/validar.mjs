// Reading request members: a wrong or missing one refuses the request with 400 {"error"}.
export class Rechazo extends Error {
  constructor(estado, texto, extra = {}) {
    super(texto);
    this.estado = estado;
    this.extra = extra;
  }
}

export const TEXTO_TOKEN = 'Sesión no válida. Vuelve a iniciar sesión.';

export function objetoCuerpo(cuerpo) {
  const texto = cuerpo.toString('utf8');
  let valor;
  try {
    valor = JSON.parse(texto);
  } catch {
    throw new Rechazo(400, 'El cuerpo no es JSON válido.');
  }
  if (valor === null || typeof valor !== 'object' || Array.isArray(valor)) {
    throw new Rechazo(400, 'El cuerpo debe ser un objeto JSON.');
  }
  return valor;
}

export function texto(obj, clave) {
  const v = obj[clave];
  if (typeof v !== 'string') throw new Rechazo(400, `Falta el campo "${clave}" o no es texto.`);
  return v;
}

export function entero(obj, clave) {
  const v = obj[clave];
  if (!Number.isSafeInteger(v)) throw new Rechazo(400, `Falta el campo "${clave}" o no es un entero.`);
  return v;
}

export function logico(obj, clave) {
  const v = obj[clave];
  if (typeof v !== 'boolean') throw new Rechazo(400, `Falta el campo "${clave}" o no es verdadero/falso.`);
  return v;
}
