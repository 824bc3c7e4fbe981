// Small formats of the call screens.

// "Ana María López" -> "AM"; nothing left -> "?".
export function iniciales(nombre: string): string {
  const palabras = nombre.trim().split(/\s+/).filter((p) => p !== '');
  const letras = palabras.slice(0, 2).map((p) => Array.from(p)[0].toLocaleUpperCase('es'));
  return letras.length ? letras.join('') : '?';
}

const dos = (n: number) => String(n).padStart(2, '0');

// m:ss, or h:mm:ss once there are hours.
export function duracionTexto(segundos: number): string {
  const total = Math.max(0, Math.floor(segundos));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${dos(m)}:${dos(s)}` : `${m}:${dos(s)}`;
}

// The digits of a call code, at most nine.
export function digitosCodigo(texto: string): string {
  return texto.replace(/\D/g, '').slice(0, 9);
}

// A call code as people write it: "123-456-789".
export function codigoParaPersonas(texto: string): string {
  return (digitosCodigo(texto).match(/.{1,3}/g) ?? []).join('-');
}

// What remains of a typed user handle: letters A-Z, digits, '_' and '.', within the limit
// (null for none). The '@' that people type in front goes with the rest.
export function handleLimpio(texto: string, limite: number | null = 24): string {
  const limpio = texto.replace(/[^A-Za-z0-9_.]/g, '');
  return limite === null ? limpio : limpio.slice(0, limite);
}

export function sinArroba(texto: string): string {
  return texto.trim().replace(/^@/, '').trim();
}

const formatoFecha = new Intl.DateTimeFormat('es-MX', {
  day: 'numeric',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
});

// "2025-03-07 21:05:00" or "2025-03-07T21:05:00" in Mexican Spanish; anything else as it came.
export function fechaTexto(fecha: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/.exec(fecha);
  if (!m) return fecha;
  const [a, mes, d, h, min, s] = m.slice(1).map(Number);
  const f = new Date(a, mes - 1, d, h, min, s);
  return Number.isNaN(f.getTime()) ? fecha : formatoFecha.format(f);
}
