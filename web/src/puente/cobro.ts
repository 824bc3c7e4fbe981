import type { Tarifas } from '../tipos/tarifas';
import type { PedidoEntregado, RespuestaAnuncios, RespuestaCola, ResultadoCreditos } from '../tipos/cobro';
import { llamar } from './llamar';

// Paid play: credits, coins and vouchers, tariffs, the request queue and the advertisements.

export const ondalCredito = (t: string, solicitud: string) => llamar<number>('ondal_credito', { t, solicitud });

export const ondalReiniciarCreditos = (solicitud: string) =>
  llamar<number>('ondal_reiniciar_creditos', { solicitud });

export const ondalMonedas = () => llamar<ResultadoCreditos>('ondal_monedas');

export const ondalFolio = (code: string) => llamar<ResultadoCreditos>('ondal_folio', { code });

export const ondalMonedaTeclado = (canal: number, solicitud: string) =>
  llamar<ResultadoCreditos>('ondal_moneda_teclado', { canal, solicitud });

export const ondalTarifas = () => llamar<Tarifas>('ondal_tarifas');

export const ondalGuardarTarifas = (tarifas: Tarifas) => llamar<Tarifas>('ondal_guardar_tarifas', { tarifas });

export const ondalCola = () => llamar<RespuestaCola>('ondal_cola');

export const ondalColaEntregados = () => llamar<PedidoEntregado[]>('ondal_cola_entregados');

// True once after the list of requests played here could not be saved.
export const ondalColaSinGuardar = () => llamar<boolean>('ondal_cola_sin_guardar');

export const ondalColaEstado = (id: number, nuevo: string) => llamar<null>('ondal_cola_estado', { id, nuevo });

export const ondalAnuncios = () => llamar<RespuestaAnuncios>('ondal_anuncios');
