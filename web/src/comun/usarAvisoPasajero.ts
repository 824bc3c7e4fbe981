import { useCallback, useEffect, useState } from 'react';

export interface AvisoPasajero<T> {
  contenido: T;
  n: number; // grows with each notice: a key for its element, and what its timer closes
  ms: number;
}

// A passing notice that closes by itself after its own time, one at a time: a new one takes the
// place of the one showing. The timer and `cerrar(n)` close only the notice they were for: a
// notice shown as the one before it ran out (the two updates drawn in one render, as happens
// under load) stays for its whole time instead of being closed with the old one.
export function usarAvisoPasajero<T>() {
  const [aviso, setAviso] = useState<AvisoPasajero<T> | null>(null);
  const mostrar = useCallback(
    (contenido: T, ms: number) => setAviso((a) => ({ contenido, ms, n: (a?.n ?? 0) + 1 })),
    [],
  );
  // Without `n`, whichever shows.
  const cerrar = useCallback((n?: number) => setAviso((a) => (a && (n === undefined || a.n === n) ? null : a)), []);
  useEffect(() => {
    if (!aviso) return;
    const t = setTimeout(() => cerrar(aviso.n), aviso.ms);
    return () => clearTimeout(t);
  }, [aviso, cerrar]);
  return { aviso, mostrar, cerrar };
}
