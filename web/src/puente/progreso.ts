import { Channel } from '../shell';
import { numeroEsMx } from '../comun/formato';

// One progress message of a long command (catalogue scan, download, export, update).
export interface Progreso {
  fase: string;
  actual: number;
  total: number | null;
  unidad: string;
}

export type ManejadorProgreso = (p: Progreso) => void;

// A new channel for every call: channels are never shared between two calls. A handler that
// throws must not stop later messages, so its error is raised again outside the delivery.
export function canalProgreso(manejador?: ManejadorProgreso): Channel<Progreso> {
  const canal = new Channel<Progreso>();
  canal.onmessage = (p: Progreso) => {
    if (!manejador) return;
    try {
      manejador(p);
    } catch (e) {
      setTimeout(() => {
        throw e;
      }, 0);
    }
  };
  return canal;
}

const MB = 1_048_576;

function cantidad(valor: number, unidad: string): string {
  if (unidad === 'bytes') {
    if (valor >= MB) return `${(valor / MB).toFixed(1)} MB`;
    return `${Math.floor(valor / 1024 + 0.5)} KB`;
  }
  return numeroEsMx(valor);
}

export function textoProgreso(p: Progreso): string {
  const { actual, total, unidad } = p;
  if (total != null && total > 0) {
    const base = `${cantidad(actual, unidad)} de ${cantidad(total, unidad)}`;
    return unidad === 'bytes' ? base : `${base} ${unidad}`;
  }
  if (actual > 0) return `${cantidad(actual, unidad)} ${unidad === 'bytes' ? 'recibidos' : unidad}`;
  return 'Preparando…';
}
