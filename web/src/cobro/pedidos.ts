import type { Pista } from '../tipos/catalogo';
import type { PedidoEntregado, PedidoServidor } from '../tipos/cobro';
import type { EstadoReproductor, OperacionesReproductor } from '../reproductor/usarReproductor';
import { uuidDeBytes } from '../comun/uuid';

// Guests' requests and ambient music as the jukebox's player meets them: which entry a request
// becomes, where the player takes it, which reports a change of song sends, and which server
// songs may fill a silence.

export const SONDEO_PEDIDOS_MS = 8_000;
// A report the server did not take goes out again this long after the failed attempt, twice as
// long after each further one, and never more than the maximum apart.
const REINTENTO_INFORME_MS = 8_000;
const REINTENTO_INFORME_MAXIMO_MS = 300_000;
export const TICK_AMBIENTE_MS = 3_000;
export const OCIO_AMBIENTE_MS = 12_000;

export type EstadoPedido = 'sonando' | 'tocada';

// What the operator reads, on the first screen and on the jukebox, when the list of requests
// played here cannot be saved (`motivo`: the system's reason, when there is one to show).
export function textoPedidosSinGuardar(motivo?: string): string {
  const porque = motivo ? ` (${motivo})` : '';
  return `No se puede guardar la lista de pedidos de los clientes ya tocados${porque}: si RukCantarel se reinicia, alguno podría volver a sonar, pero no se cobrará otra vez.`;
}

// Nothing to play: no current entry, or the current one ran to its end (or could not play and
// was left behind) and nothing starts.
export function reproductorOcioso(e: EstadoReproductor): boolean {
  if (!e.actual || (e.dejada && !e.preparando)) return true;
  return e.duracion > 0 && e.tiempo >= e.duracion - 1 && !e.sonando && !e.preparando;
}

// Idle at the end of the queue: what ambient music waits for. A track left behind with nothing
// after it is that end wherever it stands: every song the queue could have gone on to (round
// again when it repeats, or in any order when it shuffles) could not play either.
export function ociosoAlFinal(e: EstadoReproductor): boolean {
  return reproductorOcioso(e) && (e.dejada || e.indice >= e.cola.length - 1);
}

const texto = (v: unknown) => (typeof v === 'string' ? v : '');

// The request's id and song path, or null when the item could be neither reported back nor
// played: an id that is not a whole JSON number (one beyond 2^53 would come back as another
// request's number) or a path that is not a text.
function pedidoValido(item: unknown): { id: number; ruta: string; p: PedidoServidor } | null {
  if (item === null || typeof item !== 'object') return null;
  const p = item as PedidoServidor;
  if (typeof p.id !== 'number' || !Number.isSafeInteger(p.id) || typeof p.ruta !== 'string') return null;
  return { id: p.id, ruta: p.ruta, p };
}

// The queue entry of a request: the catalogue's track with that path, or a plain server track
// with the request's own title and artist. Two requests of one song are two entries.
export function entradaDePedido(item: unknown, pistas: readonly Pista[]): Pista | null {
  const v = pedidoValido(item);
  if (!v) return null;
  const { id, ruta, p } = v;
  const pista = pistas.find((x) => x.ruta === ruta);
  const artista = texto(p.artista) || 'Música';
  const base: Pista = pista ?? {
    id: `r:${ruta}`,
    titulo: '',
    artista,
    album: '',
    genero: '',
    duracion: 0,
    tipo: 'audio',
    origen: 'servidor',
    ruta,
    portada: null,
    cdg: null,
    tamano: 0,
    karaoke: false,
    categoria: artista,
  };
  return {
    ...base,
    id: `${base.id}#${id}`,
    titulo: base.titulo || texto(p.titulo),
    sinCobro: p.sin_cobro === true,
    pedidoId: id,
  };
}

// Offers each new request to the player in list order: play now while it is idle, else play
// next for a priority request, else at the end of the queue. An accepted request's id enters
// `entregados` and is never offered again; a refused one waits for the next fetch. After a
// play now the player is no longer idle, so the rest of the list queues behind it.
export function pedidosOfrecer(
  items: readonly unknown[],
  pistas: readonly Pista[],
  rep: Pick<OperacionesReproductor, 'tocar' | 'encolar' | 'encolarVip'>,
  ocioso: boolean,
  entregados: Set<number>,
): void {
  for (const item of items) {
    const entrada = entradaDePedido(item, pistas);
    if (!entrada || entrada.pedidoId === undefined || entregados.has(entrada.pedidoId)) continue;
    let aceptado: boolean;
    if (ocioso) {
      aceptado = rep.tocar(entrada);
      if (aceptado) ocioso = false;
    } else if ((item as PedidoServidor).prioridad === true) {
      aceptado = rep.encolarVip(entrada);
    } else {
      aceptado = rep.encolar(entrada);
    }
    if (aceptado) entregados.add(entrada.pedidoId);
  }
}

// What the reports have followed of the player: its current entry, and whether that entry's
// "sonando" went out since it became current.
export interface SeguimientoInformes {
  previa: Pista | null;
  anunciada: boolean;
}

// The reports owed as the player goes on: "tocada" for a request that stopped being the current
// entry, then "sonando" for the current one once its start went through (charged if it is paid)
// and it sounds, once each time it becomes current. A request whose start was cut before that
// (the program lost during its charge) was never reported, so the server hands it out again
// and the next run plays it: its charge then carries the same request id (`solicitudDePedido`).
export function informesDelReproductor(
  s: SeguimientoInformes,
  actual: Pista | null,
  suena: boolean,
): [number, EstadoPedido][] {
  const informes: [number, EstadoPedido][] = [];
  if (s.previa?.id !== actual?.id) {
    if (s.previa?.pedidoId !== undefined) informes.push([s.previa.pedidoId, 'tocada']);
    s.previa = actual;
    s.anunciada = false;
  }
  if (actual?.pedidoId !== undefined && suena && !s.anunciada) {
    informes.push([actual.pedidoId, 'sonando']);
    s.anunciada = true;
  }
  return informes;
}

// The request id of the charge of a guest's request, made from the request itself: the same
// for every run of the program and every page, so that a request played again after its record
// was lost (a restart during its charge, a damaged list of requests played here) is answered by
// the server with the first charge's result instead of being charged twice. The SHA-256 of the
// server's address, the account and the request's number, written as a version-4 UUID like
// every request id.
export async function solicitudDePedido(servidor: string, usuario: string, pedidoId: number): Promise<string> {
  const nombre = `pedido\n${servidor.trim().replace(/\/+$/, '').toLowerCase()}\n${usuario}\n${pedidoId}`;
  const huella = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(nombre));
  return uuidDeBytes(new Uint8Array(huella));
}

// Which charge id a start of a request takes: its first start in this page, and every retry of
// that start, take the request's own id; a later start of the same entry (played again, the
// operator went back to it) is a new play and keeps the player's new id.
export class SolicitudesPedido {
  private primeras = new Map<number, string>();

  async para(pista: Pista, solicitud: string, servidor: string, usuario: string): Promise<string> {
    const id = pista.pedidoId;
    if (id === undefined) return solicitud;
    const primera = this.primeras.get(id);
    if (primera === undefined) this.primeras.set(id, solicitud);
    else if (primera !== solicitud) return solicitud;
    return solicitudDePedido(servidor, usuario, id);
  }
}

// The entries of ondal_cola_entregados that can be read; anything else is left out.
export function entregadosValidos(lista: unknown): PedidoEntregado[] {
  if (!Array.isArray(lista)) return [];
  return lista.filter(
    (p): p is PedidoEntregado =>
      p !== null &&
      typeof p === 'object' &&
      Number.isSafeInteger((p as PedidoEntregado).id) &&
      typeof (p as PedidoEntregado).estado === 'string' &&
      typeof (p as PedidoEntregado).informado === 'boolean',
  );
}

interface Intento {
  estado: string;
  intentos: number;
  enCamino: boolean;
  aceptado: boolean;
  desde: number;
}

// The pace of the reports of each request: one attempt at a time, the next one
// REINTENTO_INFORME_MS after a failure, doubling up to REINTENTO_INFORME_MAXIMO_MS, none once the
// server took it (a list read before that still shows it owed). A new state starts over.
export class EsperasInforme {
  private intentos = new Map<number, Intento>();

  // An attempt to report `estado` for the request starts.
  empieza(id: number, estado: string, ahora: number): void {
    const previo = this.intentos.get(id);
    const n = previo && previo.estado === estado && !previo.aceptado ? previo.intentos + 1 : 1;
    this.intentos.set(id, { estado, intentos: n, enCamino: true, aceptado: false, desde: ahora });
  }

  // The attempt ended. An answer about a state the request has since left changes nothing.
  termina(id: number, estado: string, aceptado: boolean, ahora: number): void {
    const i = this.intentos.get(id);
    if (!i || i.estado !== estado) return;
    this.intentos.set(id, { ...i, enCamino: false, aceptado, desde: ahora });
  }

  // Whether reporting `estado` for the request may go out now.
  toca(id: number, estado: string, ahora: number): boolean {
    const i = this.intentos.get(id);
    if (!i || i.estado !== estado) return true;
    if (i.enCamino || i.aceptado) return false;
    const espera = Math.min(REINTENTO_INFORME_MS * 2 ** (i.intentos - 1), REINTENTO_INFORME_MAXIMO_MS);
    return ahora - i.desde >= espera;
  }
}

// The reports still owed, from the list of requests played here: the last state of each one the
// server has not taken, and "tocada" for one left "sonando" that is not the player's current
// entry (the run or the page that played it ended before it did). Each goes once its wait is over.
export function informesDebidos(
  lista: readonly PedidoEntregado[],
  actual: Pista | null,
  esperas: EsperasInforme,
  ahora: number,
): [number, string][] {
  const debidos: [number, string][] = [];
  for (const p of lista) {
    let estado = p.informado ? null : p.estado;
    if (p.estado === 'sonando' && actual?.pedidoId !== p.id) estado = 'tocada';
    if (estado !== null && esperas.toca(p.id, estado, ahora)) debidos.push([p.id, estado]);
  }
  return debidos;
}

function rutaDecodificada(ruta: string): string | null {
  try {
    return decodeURIComponent(ruta);
  } catch {
    return null;
  }
}

// The server's audio tracks, narrowed to the genre's folder ("/Género/" in the decoded path)
// when a genre is set and some track lies under it.
export function candidatosAmbiente(pistas: readonly Pista[], genero: string): Pista[] {
  const todos = pistas.filter((p) => p.origen === 'servidor' && p.tipo === 'audio');
  const g = genero.trim();
  if (!g) return todos;
  const carpeta = `/${g}/`;
  const delGenero = todos.filter((p) => rutaDecodificada(p.ruta)?.includes(carpeta) ?? false);
  return delGenero.length > 0 ? delGenero : todos;
}

// The ambient copy of a track: its own queue entry each time, never charged.
export function entradaAmbiente(pista: Pista, ahora: number): Pista {
  return { ...pista, id: `${pista.id}#amb${ahora}`, sinCobro: true };
}
