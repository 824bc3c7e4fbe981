import type { Tarifas } from '../tipos/tarifas';
import type { MonedaRetenida, PedidoEntregado, RespuestaAnuncios, RespuestaCola, ResultadoCreditos } from '../tipos/cobro';
import { llamar } from './llamar';

// Paid play: credits, coins and vouchers, tariffs, the request queue and the advertisements.

export const ondalCredito = (t: string, solicitud: string) => llamar<number>('ondal_credito', { t, solicitud });

export const ondalReiniciarCreditos = (solicitud: string) =>
  llamar<number>('ondal_reiniciar_creditos', { solicitud });

export const ondalMonedas = () => llamar<ResultadoCreditos>('ondal_monedas');

export const ondalFolio = (code: string) => llamar<ResultadoCreditos>('ondal_folio', { code });

export const ondalMonedaTeclado = (canal: number, solicitud: string) =>
  llamar<ResultadoCreditos>('ondal_moneda_teclado', { canal, solicitud });

// The page has its settings and reads the coin keys itself from now on: until this call the
// window keeps them.
export const teclasALaPagina = () => llamar<null>('teclas_a_la_pagina');

// A coin the page read where no screen counts it: kept like those the window reads.
export const monedaRetener = (canal: 1 | 2) => llamar<null>('moneda_retener', { canal });

// The kept coins that this page was not handed yet.
export const monedasRetenidas = () => llamar<MonedaRetenida[]>('monedas_retenidas');

// That kept coin is settled (counted, refused or unknown, as the guest was told): the window
// lets it go.
export const monedaRetenidaAtendida = (solicitud: string) => llamar<null>('moneda_retenida_atendida', { solicitud });

// How many kept coins wait for a screen that counts them, handed or not.
export const monedasSinContar = () => llamar<number>('monedas_sin_contar');

export const ondalTarifas = () => llamar<Tarifas>('ondal_tarifas');

export const ondalGuardarTarifas = (tarifas: Tarifas) => llamar<Tarifas>('ondal_guardar_tarifas', { tarifas });

export const ondalCola = () => llamar<RespuestaCola>('ondal_cola');

export const ondalColaEntregados = () => llamar<PedidoEntregado[]>('ondal_cola_entregados');

// True once after the list of requests played here could not be saved.
export const ondalColaSinGuardar = () => llamar<boolean>('ondal_cola_sin_guardar');

export const ondalColaEstado = (id: number, nuevo: string) => llamar<null>('ondal_cola_estado', { id, nuevo });

export const ondalAnuncios = () => llamar<RespuestaAnuncios>('ondal_anuncios');
