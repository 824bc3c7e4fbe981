// The developer's data shown by the information dialog, and the contact rows made of it.

export interface Desarrollador {
  nombre?: string;
  descripcion?: string;
  telefono?: string;
  whatsapp?: string;
  correo?: string;
  web?: string;
  direccion?: string;
}

export const DESARROLLADOR_INCLUIDO: Desarrollador = { nombre: 'Borvane' };

export interface FilaContacto {
  icono: string;
  etiqueta: string;
  texto: string;
  url?: string;
}

const MIEMBROS = ['nombre', 'descripcion', 'telefono', 'whatsapp', 'correo', 'web', 'direccion'] as const;

// The built-in record with the server's members laid over it; each merge starts again from
// the built-in one, so a member the server dropped disappears. Members that are not texts are
// left out (the server sends texts).
export function desarrolladorCombinar(delServidor: unknown): Desarrollador {
  const r: Desarrollador = { ...DESARROLLADOR_INCLUIDO };
  if (!delServidor || typeof delServidor !== 'object' || Array.isArray(delServidor)) return r;
  const d = delServidor as Record<string, unknown>;
  for (const m of MIEMBROS) if (typeof d[m] === 'string') r[m] = d[m] as string;
  return r;
}

// A mail address that a mailto: link may carry as it is: one '@', and nothing that would add
// recipients, headers or a body ('?', '&', '%', control characters such as CR and LF).
export function correoSencillo(correo: string): boolean {
  for (const c of correo) {
    const n = c.charCodeAt(0);
    if (c === '?' || c === '&' || c === '%' || n < 0x20 || n === 0x7f) return false;
  }
  const partes = correo.split('@');
  return partes.length === 2 && partes[0] !== '' && partes[1] !== '';
}

const SOLO_DIGITOS = /^[0-9]{8,15}$/;
const PREFIJO_WEB = 'https://';

export function filasContacto(d: Desarrollador): FilaContacto[] {
  const filas: FilaContacto[] = [];
  if (d.telefono) {
    filas.push({ icono: 'telephone', etiqueta: 'Teléfono', texto: d.telefono, url: `tel:${d.telefono.replace(/[^0-9+]/g, '')}` });
  }
  if (d.whatsapp && SOLO_DIGITOS.test(d.whatsapp)) {
    filas.push({ icono: 'whatsapp', etiqueta: 'WhatsApp', texto: `+${d.whatsapp}`, url: `https://wa.me/${d.whatsapp}` });
  }
  if (d.correo) {
    const fila: FilaContacto = { icono: 'envelope', etiqueta: 'Correo', texto: d.correo };
    if (correoSencillo(d.correo)) fila.url = `mailto:${d.correo}`;
    filas.push(fila);
  }
  if (d.web && d.web.slice(0, PREFIJO_WEB.length).toLowerCase() === PREFIJO_WEB) {
    filas.push({ icono: 'globe2', etiqueta: 'Sitio web', texto: d.web.slice(PREFIJO_WEB.length), url: d.web });
  }
  if (d.direccion) filas.push({ icono: 'geo-alt', etiqueta: 'Dirección', texto: d.direccion });
  return filas;
}
