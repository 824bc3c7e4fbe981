// The 27 named key actions; their table, in the order that decides which action wins when two
// share a key, is `accionesTeclado` (teclado/acciones.ts).
export type IdAccion =
  | 'subir' | 'bajar' | 'izquierda' | 'derecha' | 'aceptar' | 'genero' | 'abecedario' | 'buscar'
  | 'siguiente' | 'pausa' | 'reproducir' | 'vip' | 'encolar' | 'comprar'
  | 'volumenSubir' | 'volumenBajar' | 'silencio' | 'pantallaCompleta' | 'cola' | 'ranking'
  | 'monedero1' | 'monedero2' | 'historial' | 'reiniciar' | 'configuracion' | 'cerrar' | 'apagar';
