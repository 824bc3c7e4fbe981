// The system side's records as the back end answers them (Wi-Fi, permissions, screens).

// One visible Wi-Fi network.
export interface Red {
  ssid: string;
  bssid: string;
  senal: number;
  seguridad: string;
  protegida: boolean;
  empresarial: boolean;
  actual: boolean;
  interfaz: string;
}

// The Wi-Fi state that every wifi_operacion answers. The optional members come only from
// other platforms' back ends.
export interface EstadoWifi {
  ok: boolean;
  activo: boolean;
  permiso: boolean;
  sistema: string;
  ssid: string;
  interfaz: string;
  redes: Red[];
  conectado?: boolean;
  permisoTexto?: string;
  localizacion?: boolean;
  mensaje?: string;
  error?: string;
}

// This run began because the last one died of a fault and the program brought itself back
// (vuelta_leer): the signal it died of and how many runs died so within the last `minutos`.
export interface VueltaPrograma {
  senal: string;
  recientes: number;
  minutos: number;
  // The external screen was open when the program fell: the page opens it again.
  pantalla?: boolean;
}

// The network a wifi_operacion acts on.
export interface DatosWifi {
  ssid?: string;
  bssid?: string;
  clave?: string;
}

export type EstadoPermiso = 'concedido' | 'denegado' | 'no_aplica';

// Each device permission's state, by key ("archivos", "bluetooth", "camara", ...).
export type EstadoPermisos = Record<string, EstadoPermiso>;

// A wireless receiver as the page reads it.
export interface ReceptorPantalla {
  id: string;
  nombre: string;
  ancho: number;
  alto: number;
}

// The wireless and customer screens (pantallas_inalambricas).
export interface EstadoPantallas {
  abierta: boolean;
  externas: ReceptorPantalla[];
  instalacionDesatendida: boolean;
  sdk: number;
  segundaPantalla: boolean;
}
