import { fireEvent } from '@testing-library/react';
import { shellFalso } from './shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { CuentaMoneda } from '../tipos/cobro';
// The window's own texts, from the one file the back end is built with: a page test sees them
// as the guest will.
import textos from '../../../src/app/textos_monedas.json';

// What the window's screens say of `k` kept coins of one kind (src/app/monedas_textos.cpp,
// texto_monedas_guardadas): of the account linked (`guardada`), of one not linked now
// (`otraCuenta`), or kept with none (`sinRegistrar`).
export type ClaseMoneda = 'guardada' | 'otraCuenta' | 'sinRegistrar';
export function textoMonedasGuardadas(k: number, clase: ClaseMoneda): string {
  if (k === 0) return '';
  const una = { guardada: textos.guardadaUna, otraCuenta: textos.otraCuentaUna, sinRegistrar: textos.sinRegistrarUna };
  const varias = { guardada: textos.guardadasVarias, otraCuenta: textos.otraCuentaVarias, sinRegistrar: textos.sinRegistrarVarias };
  return (k === 1 ? una[clase] : varias[clase]).replace('{}', String(k));
}

// The window's coin keeper as the page meets it (src/app/monedas_guardadas.h), over shellFalso:
// a coin key pressed while the page has not said its keys are text is kept with a new id, under
// the account linked (`cuenta`; by default the settings' default server with no user) or with
// none, and announced ("monedero:guardada"); otherwise it goes to the page as a key, and the
// page may hand that press back once. The page
// takes the coins it was not handed yet, and settles each; a page lost hands them over again.
export function monederoFalso({
  conCuenta = () => true,
  cuenta = { servidor: ajustesPredeterminados().servidor, usuario: '' },
}: { conCuenta?: () => boolean; cuenta?: CuentaMoneda } = {}) {
  const guardadas: { canal: 1 | 2; solicitud: string; llegada: number; entregada: boolean; sinCuenta: boolean }[] = [];
  let texto = false;
  let n = 0;
  shellFalso.responder('teclas_texto', ({ texto: t }: Record<string, unknown>) => {
    texto = t === true;
    return null;
  });
  const guardar = (canal: 1 | 2) => {
    n += 1;
    guardadas.push({ canal, solicitud: `guardada-${n}`, llegada: 0, entregada: false, sinCuenta: !conCuenta() });
    shellFalso.emitirEvento('monedero:guardada', null);
  };
  // A key handed back counts only as a press the window let through to the page, once.
  const cedidas = { 1: 0, 2: 0 };
  shellFalso.responder('moneda_guardar', ({ canal }: Record<string, unknown>) => {
    const c = canal as 1 | 2;
    if (cedidas[c] > 0) {
      cedidas[c] -= 1;
      guardar(c);
    }
    return null;
  });
  shellFalso.responder('monedas_guardadas', () =>
    guardadas.filter((g) => !g.entregada).map((g) => {
      g.entregada = true;
      return { canal: g.canal, solicitud: g.solicitud, llegada: g.llegada, cuenta: g.sinCuenta ? null : cuenta, sinCuenta: g.sinCuenta };
    }),
  );
  shellFalso.responder('moneda_guardada_atendida', ({ solicitud }: Record<string, unknown>) => {
    const i = guardadas.findIndex((g) => g.solicitud === solicitud);
    if (i >= 0) guardadas.splice(i, 1);
    return null;
  });
  shellFalso.responder('monedas_guardadas_aviso', () => {
    const cuantas = (clase: ClaseMoneda) =>
      guardadas.filter((g) => (g.sinCuenta ? 'sinRegistrar' : conCuenta() ? 'guardada' : 'otraCuenta') === clase).length;
    return (['guardada', 'otraCuenta', 'sinRegistrar'] as const)
      .map((c) => textoMonedasGuardadas(cuantas(c), c))
      .filter((t) => t)
      .join(' ');
  });
  shellFalso.responder('monedas_sin_guardar', null);
  shellFalso.responder('monedas_estado', {
    otrasCuentas: [], porContar: 0, pendientes: 0, sinGuardar: null, sinConfirmar: 0, motivo: null,
  });
  return {
    // A pulse of the acceptor wired to `code` (channel `canal`) while `destino` has the focus.
    // True when the window kept it as a coin.
    pulsar(canal: 1 | 2, code: string, destino: Element | Window = document.activeElement ?? window): boolean {
      if (!texto) {
        guardar(canal);
        return true;
      }
      cedidas[canal] += 1;
      const key = code.startsWith('Key') ? code.slice(3).toLowerCase() : code.replace(/^Digit/, '');
      fireEvent.keyDown(destino, { code, key });
      return false;
    },
    // The page was lost: what it had been handed goes to the next one.
    paginaPerdida() {
      texto = false;
      cedidas[1] = cedidas[2] = 0;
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
