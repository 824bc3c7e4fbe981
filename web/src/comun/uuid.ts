// Request ids (coin signals, credit resets, track starts): version-4 UUIDs in lower case,
// 8-4-4-4-12, the only form the account server takes. Random ones, and one made from a hash
// (the charge of a guest's request): its 122 hashed bits meet a random id no more than two
// random ids meet.

function hex2(b: number): string {
  return b.toString(16).padStart(2, '0');
}

export function uuidDeBytes(bytes: Uint8Array): string {
  const b = Array.from(bytes.slice(0, 16));
  b[6] = (b[6] & 0x0f) | 0x40;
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

// Whether a text is such an id: version 4, its variant bits 10, lower case, 8-4-4-4-12. What
// comes back from outside the page (a saved session) and would go to the server as a request
// id is checked with it first.
export function uuidValido(texto: string): boolean {
  return /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(texto);
}
