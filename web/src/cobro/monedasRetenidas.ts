import type { MonedaRetenida } from '../tipos/cobro';
import { monedaRetenidaAtendida, monedasRetenidas } from '../puente/cobro';
import { enAplicacion } from '../comun/plataforma';

// Takes over from the window the coin signals it kept while the page was lost or loading again;
// from then on the page reads the coin keys itself. Each coin goes to `contar` in the order it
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
