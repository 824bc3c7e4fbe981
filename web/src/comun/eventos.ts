import type { AnuncioServidor } from '../tipos/cobro';
import type { AjustesEcualizador } from '../tipos/ecualizador';
import type { InformeEquipo } from '../tipos/equipo';
import type { Portada } from '../tipos/portadas';
import type { IdAccion } from '../tipos/teclado';

// The page's window events: news between screens that do not import each other. Every one is
// declared here once, with the type of its detail, and sent and heard only through
// `eventoEmitir` and `eventoEscuchar`, so a name cannot be mistyped and a detail cannot take
// another shape on one side.

declare const detalle: unique symbol;

// A window event's name with the type of its detail attached (void: the event has none).
export interface EventoVentana<D> {
  readonly nombre: string;
  readonly [detalle]?: D;
}

function evento<D = void>(nombre: string): EventoVentana<D> {
  return { nombre };
}

// The account's remote configuration for the page (the profile's configApp, free-form until
// the settings side reads it): sent by the jukebox's status read, applied by the root view.
export const EVENTO_CONFIG_REMOTA = evento<unknown>('ruk-config-remota');

// Opens the video-call hub (the jukebox header's "Videollamadas" button).
export const EVENTO_VIDEOLLAMADA = evento('ruk:videollamada');

// A server advertisement due before a song start, with `fin` to end the start's wait. Sent by the
// advertising slot, shown by the jukebox's overlay.
export type DetalleAnuncio = AnuncioServidor & { fin: () => void };
export const EVENTO_ANUNCIO = evento<DetalleAnuncio>('ruk-anuncio');

// A coin's notice (counted, refused, unknown, or no account), for whichever screen shows: the
// jukebox's passing notice, or the one laid over the operator's screens. Sent by the page's coin
// handling.
export const EVENTO_AVISO_MONEDA = evento<string>('rukcantarel:aviso-moneda');

// A key action for the jukebox's operations, sent by the global keys and the idle screen.
export const EVENTO_ATAJO = evento<IdAccion>('rukcantarel:atajo');

// New equaliser settings, for every audio chain of the page.
export const EVENTO_ECUALIZADOR = evento<AjustesEcualizador>('ruk-eq-cambio');

// The media query of server media addresses changed: screens rebuild their addresses.
export const EVENTO_SESION_MULTIMEDIA = evento<string>('ruk:sesion-multimedia');

// A cover was found online. Heard by the artist cards; sent by the page's cover lookup.
export const EVENTO_PORTADA_DISPONIBLE = evento<{ artista: string; album: string; portada: Portada }>(
  'rukcantarel:portada-disponible',
);

// The online cover cache was emptied. Heard by the cover lookup, the cards and the first skin's
// cover; sent by the covers card of the settings.
export const EVENTO_PORTADAS_LIMPIADAS = evento('rukcantarel:portadas-limpiadas');

// A remote command for the jukebox ("play_pause", "next", "volume:N", "permisos"). Heard by the
// jukebox screen; sent by the device-state hook once per new command of a heartbeat.
export const EVENTO_COMANDO_EQUIPO = evento<string>('ruk:comando-equipo');

// Every device state the device-state hook applied; heard by the device card.
export const EVENTO_EQUIPO_ESTADO = evento<InformeEquipo>('ruk:equipo-estado');

// Opens the permissions dialog. Sent by the jukebox for the remote command "permisos" and by the
// device card; heard by the permissions dialog.
export const EVENTO_ABRIR_PERMISOS = evento('ruk-abrir-permisos');

// Check for an update now (in the phase "lista": show the downloaded one). Sent by the settings'
// updates card; heard by the update hook.
export const EVENTO_COMPROBAR_VERSION = evento('ruk:comprobar-version');

export function eventoEmitir<D>(e: EventoVentana<D>, ...[d]: [D] extends [void] ? [] : [D]): void {
  window.dispatchEvent(new CustomEvent(e.nombre, { detail: d }));
}

// Calls `fn` with the detail of every such event until the returned function is called.
export function eventoEscuchar<D>(e: EventoVentana<D>, fn: (detalle: D) => void): () => void {
  const oyente = (ev: Event) => fn((ev as CustomEvent<D>).detail);
  window.addEventListener(e.nombre, oyente);
  return () => window.removeEventListener(e.nombre, oyente);
}
