// The account's tariffs: cost of one play in credits and what a coin is worth.
export interface Tarifas {
  costoCredito: number;
  valorMoneda: number;
  monedasActivas: unknown;
  denominacionMoneda: number;
  moneda: string;
  editable: boolean;
}
