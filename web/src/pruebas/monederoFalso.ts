import { fireEvent } from '@testing-library/react';
import { shellFalso } from './shellFalso';

// The window's coin keeper as the page meets it (src/app/monedas_guardadas.h), over shellFalso:
// a coin key pressed while the page has not said its keys are text is kept with a new id and
// announced ("monedero:guardada"); otherwise it goes to the page as a key. The page takes the
// coins it was not handed yet, and settles each; a page lost hands them over again.
export function monederoFalso({ conCuenta = () => true }: { conCuenta?: () => boolean } = {}) {
  const guardadas: { canal: 1 | 2; solicitud: string; llegada: number; entregada: boolean }[] = [];
  let texto = false;
  let n = 0;
  shellFalso.responder('teclas_texto', ({ texto: t }: Record<string, unknown>) => {
    texto = t === true;
    return null;
  });
  const guardar = (canal: 1 | 2) => {
    n += 1;
    guardadas.push({ canal, solicitud: `guardada-${n}`, llegada: 0, entregada: false });
    shellFalso.emitirEvento('monedero:guardada', null);
  };
  shellFalso.responder('moneda_guardar', ({ canal }: Record<string, unknown>) => {
    guardar(canal as 1 | 2);
    return null;
  });
  shellFalso.responder('monedas_guardadas', () =>
    guardadas.filter((g) => !g.entregada).map((g) => {
      g.entregada = true;
      return { canal: g.canal, solicitud: g.solicitud, llegada: g.llegada };
    }),
  );
  shellFalso.responder('moneda_guardada_atendida', ({ solicitud }: Record<string, unknown>) => {
    const i = guardadas.findIndex((g) => g.solicitud === solicitud);
    if (i >= 0) guardadas.splice(i, 1);
    return null;
  });
  shellFalso.responder('monedas_guardadas_aviso', () => {
    const k = guardadas.length;
    if (k === 0) return '';
    if (conCuenta()) return k === 1 ? 'Moneda guardada: se contará en cuanto la rockola esté lista.' : `${k} monedas guardadas: se contarán en cuanto la rockola esté lista.`;
    return `${k === 1 ? 'Moneda sin registrar' : `${k} monedas sin registrar`}: no hay una cuenta Ondal conectada. Avisa al encargado.`;
  });
  return {
    // A pulse of the acceptor wired to `code` (channel `canal`) while `destino` has the focus.
    // True when the window kept it as a coin.
    pulsar(canal: 1 | 2, code: string, destino: Element | Window = document.activeElement ?? window): boolean {
      if (!texto) {
        guardar(canal);
        return true;
      }
      const key = code.startsWith('Key') ? code.slice(3).toLowerCase() : code.replace(/^Digit/, '');
      fireEvent.keyDown(destino, { code, key });
      return false;
    },
    // The page was lost: what it had been handed goes to the next one.
    paginaPerdida() {
      texto = false;
      for (const g of guardadas) g.entregada = false;
    },
    get texto() {
      return texto;
    },
    get pendientes() {
      return guardadas.map((g) => g.solicitud);
    },
  };
}
