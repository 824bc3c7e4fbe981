import type { Ajustes, Teclado } from '../tipos/ajustes';
import { accionesTeclado, type IdAccion } from './acciones';

// What the resolvers need of a key press; a DOM KeyboardEvent fits.
export interface PulsacionTecla {
  code: string;
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  repeat: boolean;
  isComposing: boolean;
}

// Keys on, every action on its factory key, coin inputs worth one unit each.
export function tecladoPredeterminado(): Teclado {
  return {
    habilitado: true,
    asignaciones: {},
    repetirNavegacion: true,
    pasoVolumen: 5,
    monedero1Unidades: 1,
    monedero2Unidades: 1,
    intervaloMonedero: 250,
  };
}

// The keyboard settings in force: the defaults with the stored members laid over them.
export function tecladoEfectivo(ajustes: Partial<Ajustes> | null | undefined): Teclado {
  const guardado = (ajustes?.teclado ?? {}) as Partial<Teclado>;
  const t = { ...tecladoPredeterminado(), ...guardado };
  const asig = guardado.asignaciones;
  t.asignaciones = asig && typeof asig === 'object' ? asig : {};
  return t;
}

export function teclasAsignadas(teclado: Teclado): Record<IdAccion, string | null> {
  const mapa = {} as Record<IdAccion, string | null>;
  const asig = teclado.asignaciones ?? {};
  for (const a of accionesTeclado) {
    mapa[a.id] = Object.prototype.hasOwnProperty.call(asig, a.id) ? (asig[a.id] ?? null) : a.tecla;
  }
  return mapa;
}

// The web view names the Super key OSLeft or OSRight: a modifier alone, like Meta.
const MODIFICADOR_SOLO = /^(Control|Alt|Shift|Meta|OS)(Left|Right)?$/;

export function combinacionTecla(e: PulsacionTecla): string | null {
  let codigo = e.code ?? '';
  if (codigo === '' || codigo === 'Unidentified') {
    const k = e.key ?? '';
    if (/^\p{L}$/u.test(k)) codigo = `Key${k.toUpperCase()}`;
    else if (/^[0-9]$/.test(k)) codigo = `Digit${k}`;
    else codigo = k;
  }
  if (codigo === '' || MODIFICADOR_SOLO.test(codigo)) return null;
  let texto = '';
  if (e.ctrlKey) texto += 'Ctrl+';
  if (e.altKey) texto += 'Alt+';
  if (e.shiftKey) texto += 'Shift+';
  if (e.metaKey) texto += 'Meta+';
  return texto + codigo;
}

const NOMBRES: Record<string, string> = {
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
  Space: 'Espacio',
  Enter: 'Enter',
  NumpadEnter: 'Num Enter',
  Equal: '=',
  Minus: '\u2212',
  Backquote: '`',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  CapsLock: 'Bloq Mayús',
  Backspace: 'Retroceso',
  Delete: 'Suprimir',
  Insert: 'Insertar',
  Home: 'Inicio',
  End: 'Fin',
  PageUp: 'Re Pág',
  PageDown: 'Av Pág',
  Meta: '⌘',
  Ctrl: 'Ctrl',
  Alt: 'Alt',
  Shift: '⇧',
};

export function nombreTecla(combinacion: string | null | undefined): string {
  if (!combinacion) return 'Sin asignar';
  return combinacion
    .split('+')
    .map((parte) => {
      if (Object.prototype.hasOwnProperty.call(NOMBRES, parte)) return NOMBRES[parte];
      if (parte.startsWith('Key')) return parte.slice(3);
      if (parte.startsWith('Digit')) return parte.slice(5);
      if (parte.startsWith('Numpad')) return `Num ${parte.slice(6)}`;
      return parte;
    })
    .join(' + ');
}

export function accionDeTecla(e: PulsacionTecla, teclado: Teclado): IdAccion | null {
  if (e.isComposing || e.key === 'Dead') return null;
  const combinacion = combinacionTecla(e);
  if (!combinacion) return null;
  // M alone is the recovery key: it always reaches the settings, whatever the key map says.
  if (combinacion === 'KeyM') return e.repeat ? null : 'configuracion';
  if (!teclado.habilitado) return null;
  const asignadas = teclasAsignadas(teclado);
  const accion = accionesTeclado.find((a) => asignadas[a.id] === combinacion);
  if (!accion) return null;
  if (e.repeat && !(teclado.repetirNavegacion && accion.repetir)) return null;
  return accion.id;
}
