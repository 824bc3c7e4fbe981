// Paid play's records as the back end answers them.

// A coin or voucher registered: the credits added and the new balance.
export interface ResultadoCreditos {
  agregado: number;
  creditos: number;
}

// The account a kept coin counts for: the server address and user of the settings when its key
// arrived.
export interface CuentaMoneda {
  servidor: string;
  usuario: string;
}

// A coin acceptor's signal as the window keeps it from its key until a page settles it, with
// the request id it was given when it arrived (monedas_guardadas).
export interface MonedaGuardada {
  canal: 1 | 2;
  solicitud: string;
  // Unix seconds of its arrival.
  llegada: number;
  cuenta?: CuentaMoneda | null;
  // Kept while no account was linked: it never counts.
  sinCuenta?: boolean;
}

// Kept coins that wait for another account than the one linked.
export interface MonedasOtraCuenta extends CuentaMoneda {
  cuantas: number;
}

// What the operator reads of the kept coins (monedas_estado): those of other accounts; how many
// of the account linked wait to count (on their way, or kept by an earlier run); how many that
// count are not in the list on disk (a close would lose them); while the list cannot be
// written, why, in the operator's words; how many of the account linked the server left
// without a verdict several times; and the client's text for the latest send that got none.
export interface EstadoMonedas {
  otrasCuentas: MonedasOtraCuenta[];
  porContar: number;
  pendientes: number;
  sinGuardar: string | null;
  sinConfirmar: number;
  motivo: string | null;
}

// One guest's request, as the page reads it from the requests list.
export interface PedidoServidor {
  id?: number;
  ruta?: string;
  titulo?: string;
  artista?: string;
  prioridad?: boolean;
  sin_cobro?: boolean;
  [otro: string]: unknown;
}

// The guests' requests: the server's reply passed through unchanged (ondal_cola).
export interface RespuestaCola {
  items?: PedidoServidor[];
  [otro: string]: unknown;
}

// A guest's request played here whose end the server has not yet taken (ondal_cola_entregados):
// the last state reported for it and whether the server accepted that report.
export interface PedidoEntregado {
  id: number;
  estado: string;
  informado: boolean;
}

// One server advertisement; its other members travel with it.
export interface AnuncioServidor {
  url?: string;
  duracion?: number;
  titulo?: string;
  [otro: string]: unknown;
}

// The server advertisements and their rhythm, passed through unchanged (ondal_anuncios).
export interface RespuestaAnuncios {
  cada?: number;
  anuncios?: AnuncioServidor[];
  [otro: string]: unknown;
}
