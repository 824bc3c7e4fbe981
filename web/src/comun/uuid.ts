// Request ids (coin signals, credit resets, track starts): random version-4 UUIDs; an id made
// from a name (the charge of a guest's request) is version 8, so it never equals a random one.

function hex2(b: number): string {
  return b.toString(16).padStart(2, '0');
}

export function uuidDeBytes(bytes: Uint8Array, version: 4 | 8 = 4): string {
  const b = Array.from(bytes.slice(0, 16));
  b[6] = (b[6] & 0x0f) | (version << 4);
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = b.map(hex2).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20, 32)}`;
}

export function nuevoUuid(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID().toLowerCase();
  const bytes = new Uint8Array(16);
  c.getRandomValues(bytes);
  return uuidDeBytes(bytes);
}
