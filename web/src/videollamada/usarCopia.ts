import { useCallback, useEffect, useRef, useState } from 'react';

// Copies a text to the clipboard and says so for a moment; a refused copy is ignored.
export function usarCopia(duracionMs: number): [boolean, (texto: string) => void] {
  const [copiado, setCopiado] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copiar = useCallback(
    (texto: string) => {
      let escrito: Promise<void>;
      try {
        escrito = navigator.clipboard.writeText(texto);
      } catch {
        return;
      }
      escrito.then(
        () => {
          setCopiado(true);
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => setCopiado(false), duracionMs);
        },
        () => {},
      );
    },
    [duracionMs],
  );
  return [copiado, copiar];
}
