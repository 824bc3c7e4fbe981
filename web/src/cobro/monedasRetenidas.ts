import type { MonedaRetenida } from '../tipos/cobro';
import { monedaRetenidaAtendida, monedaRetener, monedasRetenidas, teclasALaPagina } from '../puente/cobro';
import { enAplicacion } from '../comun/plataforma';
import { falloAnotar, textoDeError } from '../comun/errores';
import type { AccionMonedero } from './senalMonedero';

// Until the page reads the coin keys (while it loads at first, and while it is lost and loading
// again) the window does, and keeps each coin with the request id it gets when it arrives. Once
// the page has its settings it reads them itself (`teclasTomar`); a coin it reads where no screen
// counts coins (the loading screen, the blocked screen) it hands back to the window
// (`monedaAVentana`). The next screen that counts coins takes every kept coin
// (`monedasRetenidasContar`).

// The screens that count a coin key while they show: the jukebox's coin handling and the login
// screen, which tells there is no account. Each is here from the effect that hears the key on.
const receptores = new Set<symbol>();

export function receptorMonedas(): () => void {
  const receptor = Symbol('receptor de monedas');
  receptores.add(receptor);
  return () => {
    receptores.delete(receptor);
  };
}

export const hayReceptorMonedas = (): boolean => receptores.size > 0;

const anotar = (e: unknown) => falloAnotar(textoDeError(e));

// The page has its settings and tells the coin keys from now on.
export function teclasTomar(): void {
  if (enAplicacion()) teclasALaPagina().catch(anotar);
}

// A coin key the page read where nothing counts it now: the window keeps it, with the
// acceptor's interval, for the next screen that counts coins.
export function monedaAVentana(accion: AccionMonedero): void {
  if (enAplicacion()) monedaRetener(accion === 'monedero1' ? 1 : 2).catch(anotar);
}

// Takes over the kept coins this page was not handed yet. Each goes to `contar` in the order it
// arrived, with the request id it got then, and the window lets it go once `contar` has settled
// it: a page lost before that leaves it with the window, and the next page sends it again with
// the same id, which the server counts once.
export async function monedasRetenidasContar(contar: (canal: 1 | 2, solicitud: string) => Promise<void>): Promise<void> {
  if (!enAplicacion()) return;
  let lista: MonedaRetenida[];
  try {
    lista = await monedasRetenidas();
  } catch {
    return;
  }
  // `contar` is called for every coin at once, in order, so they join the coin chain in order.
  await Promise.all(
    lista.map(async (m) => {
      await contar(m.canal, m.solicitud);
      await monedaRetenidaAtendida(m.solicitud).catch(() => {});
    }),
  );
}
