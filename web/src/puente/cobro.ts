import type { Tarifas } from '../tipos/tarifas';
import type { EstadoMonedas, MonedaGuardada, PedidoEntregado, RespuestaAnuncios, RespuestaCola, ResultadoCreditos } from '../tipos/cobro';
import { llamar } from './llamar';
// The window's coin texts, from the file the back end is built with.
import textosMonedas from '../../../src/app/textos_monedas.json';

// Paid play: credits, coins and vouchers, tariffs, the request queue and the advertisements.

export const ondalCredito = (t: string, solicitud: string) => llamar<number>('ondal_credito', { t, solicitud });

export const ondalReiniciarCreditos = (solicitud: string) =>
  llamar<number>('ondal_reiniciar_creditos', { solicitud });

export const ondalMonedas = () => llamar<ResultadoCreditos>('ondal_monedas');

export const ondalFolio = (code: string) => llamar<ResultadoCreditos>('ondal_folio', { code });

export const ondalMonedaTeclado = (canal: number, solicitud: string) =>
  llamar<ResultadoCreditos>('ondal_moneda_teclado', { canal, solicitud });

// What the guest reads of a coin the window keeps to send again later with the same id (the
// text of ondal_moneda_teclado's answer with the code CODIGOS.ondal_moneda_teclado.guardada).
export const TEXTO_MONEDA_SIN_RESPUESTA: string = textosMonedas.monedaSinRespuesta;

// Whether the page's keys are text now (an operator's text field has the focus, or the keys card
// waits for a key): the window then lets a coin key through as a letter.
export const teclasTexto = (texto: boolean) => llamar<null>('teclas_texto', { texto });

// A coin key that reached the page anyway (it stopped taking keys as text in between): the window
// keeps it as the press it let through to the page, once, with the acceptor's interval from the
// moment of the press; a key it never let through is no coin.
export const monedaGuardar = (canal: 1 | 2) => llamar<null>('moneda_guardar', { canal });

// The coins the window keeps that this page was not handed yet, in arrival order.
export const monedasGuardadas = () => llamar<MonedaGuardada[]>('monedas_guardadas');

// That kept coin is settled (the server counted it or refused it, or it was kept with no
// account, as the guest was told): the window lets it go.
export const monedaGuardadaAtendida = (solicitud: string) => llamar<null>('moneda_guardada_atendida', { solicitud });

// What a screen that counts no coin says of those waiting ("" when none).
export const monedasGuardadasAviso = () => llamar<string>('monedas_guardadas_aviso');

// What the operator reads of the kept coins: those of other accounts, those waiting for the
// server's answer, and why the list cannot be written while it cannot.
export const monedasEstado = () => llamar<EstadoMonedas>('monedas_estado');

// Why the kept coins could not be written, once per failure; null when they could.
export const monedasSinGuardar = () => llamar<string | null>('monedas_sin_guardar');

export const ondalTarifas = () => llamar<Tarifas>('ondal_tarifas');

export const ondalGuardarTarifas = (tarifas: Tarifas) => llamar<Tarifas>('ondal_guardar_tarifas', { tarifas });

export const ondalCola = () => llamar<RespuestaCola>('ondal_cola');

export const ondalColaEntregados = () => llamar<PedidoEntregado[]>('ondal_cola_entregados');

// True once after the list of requests played here could not be saved.
export const ondalColaSinGuardar = () => llamar<boolean>('ondal_cola_sin_guardar');

export const ondalColaEstado = (id: number, nuevo: string) => llamar<null>('ondal_cola_estado', { id, nuevo });

export const ondalAnuncios = () => llamar<RespuestaAnuncios>('ondal_anuncios');
