import { useCallback, useEffect, useRef, useState } from 'react';

// One task at a time on a card whose controls start tasks (a save, a search, a window opened).
// `enCurso` names the task that runs ('' when none), for the controls to say which is busy;
// `correr` runs `trabajo` unless a task runs, and answers whether it did. The check reads a ref,
// so a second press in the same frame, before the card is drawn busy, is ignored too; `ocupada`
// reads that ref, for a control that is no task but must wait for one (closing a dialog).
// `montada` tells a task whether its card is still there to show the outcome.
export function usarUnaTarea<N extends string>() {
  const [enCurso, setEnCurso] = useState<N | ''>('');
  const corriendo = useRef(false);
  const montado = useRef(true);
  useEffect(() => {
    montado.current = true;
    return () => {
      montado.current = false;
    };
  }, []);
  const correr = useCallback(async (nombre: N, trabajo: () => Promise<void>) => {
    if (corriendo.current) return false;
    corriendo.current = true;
    setEnCurso(nombre);
    try {
      await trabajo();
    } finally {
      corriendo.current = false;
      if (montado.current) setEnCurso('');
    }
    return true;
  }, []);
  const ocupada = useCallback(() => corriendo.current, []);
  const montada = useCallback(() => montado.current, []);
  return { enCurso, correr, ocupada, montada };
}
