import type { IdAccion } from '../tipos/teclado';

// The 27 named key actions, in the order that decides which action wins when two share a key.

export type { IdAccion };

export interface AccionTeclado {
  id: IdAccion;
  nombre: string;
  detalle?: string;
  grupo: string;
  icono: string;
  tecla: string | null;
  repetir?: true;
}

const NAV = 'Navegación';
const REP = 'Reproducción';
const SON = 'Sonido y pantalla';
const CRE = 'Créditos y operación';

export const accionesTeclado: readonly AccionTeclado[] = [
  { id: 'subir', nombre: 'Subir en la lista de canciones', grupo: NAV, icono: 'arrow-up', tecla: 'ArrowUp', repetir: true },
  { id: 'bajar', nombre: 'Bajar en la lista de canciones', grupo: NAV, icono: 'arrow-down', tecla: 'ArrowDown', repetir: true },
  { id: 'izquierda', nombre: 'Artista o bloque anterior', grupo: NAV, icono: 'arrow-left', tecla: 'ArrowLeft', repetir: true },
  { id: 'derecha', nombre: 'Artista o bloque siguiente', grupo: NAV, icono: 'arrow-right', tecla: 'ArrowRight', repetir: true },
  { id: 'aceptar', nombre: 'Aceptar / tocar selección', grupo: NAV, icono: 'check2', tecla: 'Enter' },
  { id: 'genero', nombre: 'Cambiar género musical', grupo: NAV, icono: 'collection', tecla: 'KeyG' },
  { id: 'abecedario', nombre: 'Mostrar abecedario', grupo: NAV, icono: 'alphabet', tecla: 'KeyA' },
  { id: 'buscar', nombre: 'Buscar canciones y artistas', grupo: NAV, icono: 'search', tecla: 'KeyF' },
  { id: 'siguiente', nombre: 'Siguiente canción de la cola', grupo: REP, icono: 'skip-end', tecla: 'KeyN' },
  { id: 'pausa', nombre: 'Pausar / continuar', grupo: REP, icono: 'pause', tecla: 'Space' },
  { id: 'reproducir', nombre: 'Reproducir canción seleccionada', grupo: REP, icono: 'play', tecla: 'KeyP' },
  {
    id: 'vip', nombre: 'Reproducir en modo VIP', detalle: 'Coloca la canción como siguiente, sin interrumpir la actual.',
    grupo: REP, icono: 'stars', tecla: 'KeyV',
  },
  { id: 'encolar', nombre: 'Añadir canción a la cola', grupo: REP, icono: 'list-ol', tecla: 'KeyQ' },
  {
    id: 'comprar', nombre: 'Comprar tema / guardar archivo', detalle: 'Guarda una copia del archivo original en la carpeta que elijas.',
    grupo: REP, icono: 'download', tecla: null,
  },
  { id: 'volumenSubir', nombre: 'Subir volumen', grupo: SON, icono: 'volume-up', tecla: 'Equal', repetir: true },
  { id: 'volumenBajar', nombre: 'Bajar volumen', grupo: SON, icono: 'volume-down', tecla: 'Minus', repetir: true },
  { id: 'silencio', nombre: 'Silenciar / activar sonido', grupo: SON, icono: 'volume-mute', tecla: null },
  { id: 'pantallaCompleta', nombre: 'Entrar / salir de pantalla completa', grupo: SON, icono: 'arrows-fullscreen', tecla: 'F11' },
  { id: 'cola', nombre: 'Mostrar / ocultar lista de reproducción', grupo: SON, icono: 'music-note-list', tecla: 'KeyL' },
  { id: 'ranking', nombre: 'Mostrar / ocultar ranking', grupo: SON, icono: 'trophy', tecla: 'KeyR' },
  {
    id: 'monedero1', nombre: 'Señal del monedero 1', detalle: 'Registra una entrada real de créditos en Ondal.',
    grupo: CRE, icono: 'coin', tecla: null,
  },
  {
    id: 'monedero2', nombre: 'Señal del monedero 2', detalle: 'Tiene su propia equivalencia y filtro de pulsos.',
    grupo: CRE, icono: 'cash-coin', tecla: null,
  },
  { id: 'historial', nombre: 'Histórico de monedas ingresadas', grupo: CRE, icono: 'clock-history', tecla: 'KeyH' },
  {
    id: 'reiniciar', nombre: 'Reiniciar créditos y lista de reproducción', detalle: 'Abre una confirmación para elegir qué restablecer.',
    grupo: CRE, icono: 'arrow-counterclockwise', tecla: null,
  },
  {
    id: 'configuracion', nombre: 'Mostrar menú de configuración', detalle: 'M permanece disponible como acceso de recuperación.',
    grupo: CRE, icono: 'sliders2', tecla: 'KeyM',
  },
  {
    id: 'cerrar', nombre: 'Cerrar el programa', detalle: 'Pide confirmación antes de cerrar RukCantarel.',
    grupo: CRE, icono: 'box-arrow-right', tecla: null,
  },
  {
    id: 'apagar', nombre: 'Apagar la computadora', detalle: 'Pide confirmación; utiliza el apagado normal del sistema.',
    grupo: CRE, icono: 'power', tecla: null,
  },
];
