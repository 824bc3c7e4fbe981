import { invoke } from '../shell';
import type { Ajustes, ArchivoApartado, Publicidad } from '../tipos/ajustes';
import type {
  Catalogo,
  CatalogoCompacto,
  CatalogoServidor,
  CarpetaConProblema,
  Pista,
} from '../tipos/catalogo';
import type { Tarifas } from '../tipos/tarifas';
import type { InformeEquipo, Ubicacion } from '../tipos/equipo';
import type { Perfil, RespuestaEstado, RespuestaSesion } from '../tipos/cuenta';
import type { PedidoEntregado, RespuestaAnuncios, RespuestaCola, ResultadoCreditos } from '../tipos/cobro';
import type { Bloqueada, ControlBar, Historial, PanelControl, RespuestaEquipos } from '../tipos/panel';
import type { EstadoPortadas, Portada } from '../tipos/portadas';
import type { ConsultaVersion, InstaladorAbierto } from '../tipos/version';
import type { DatosWifi, EstadoPantallas, EstadoPermisos, EstadoWifi } from '../tipos/sistema';
import type { Descarga, EstadoCacheAudio } from '../tipos/descargas';
import type { ValorJson } from '../tipos/json';
import { catalogoDeRespuesta } from './catalogoCompacto';
import { canalProgreso, type ManejadorProgreso } from './progreso';

// One function per back-end command the page uses. Each hands the name and its arguments to
// the shell and gives back exactly what the command answers: no retry, no time-out, no
// conversion, nothing caught. Members the caller leaves out are not sent at all, so the back
// end sees them as missing.

type Args = Record<string, unknown>;

function sinAusentes(args: Args): Args {
  const limpio: Args = {};
  for (const [k, v] of Object.entries(args)) if (v !== undefined) limpio[k] = v;
  return limpio;
}

function llamar<T>(cmd: string, args?: Args): Promise<T> {
  return args === undefined ? invoke<T>(cmd) : invoke<T>(cmd, sinAusentes(args));
}

// ---- without arguments ----
export const ajustesLeer = () => llamar<Ajustes>('ajustes_leer');
export const archivosApartados = () => llamar<ArchivoApartado[]>('archivos_apartados');
export const streamBase = () => llamar<string>('stream_base');
export const portadasEstado = () => llamar<EstadoPortadas>('portadas_estado');
export const versionCancelar = () => llamar<null>('version_cancelar');
export const wifiAjustesSistema = () => llamar<null>('wifi_ajustes_sistema');
export const ondalEstado = () => llamar<RespuestaEstado>('ondal_estado');
export const ondalMonedas = () => llamar<ResultadoCreditos>('ondal_monedas');
export const ondalTarifas = () => llamar<Tarifas>('ondal_tarifas');
export const ondalCola = () => llamar<RespuestaCola>('ondal_cola');
export const ondalColaEntregados = () => llamar<PedidoEntregado[]>('ondal_cola_entregados');
export const ondalAnuncios = () => llamar<RespuestaAnuncios>('ondal_anuncios');
export const equipoEstado = () => llamar<InformeEquipo>('equipo_estado');
export const equipoUbicacion = () => llamar<Ubicacion>('equipo_ubicacion');
export const ondalControl = () => llamar<PanelControl>('ondal_control');
export const ondalEquipos = () => llamar<RespuestaEquipos>('ondal_equipos');
export const portadasLimpiar = () => llamar<null>('portadas_limpiar');
export const versionComprobar = () => llamar<ConsultaVersion>('version_comprobar');
export const ventanaPantallaCompleta = () => llamar<boolean>('ventana_pantalla_completa');
export const audioCacheEstado = () => llamar<EstadoCacheAudio>('audio_cache_estado');
export const audioCacheVaciar = () => llamar<null>('audio_cache_vaciar');
export const descargasLista = () => llamar<Descarga[]>('descargas_lista');
export const carpetasRevisar = () => llamar<CarpetaConProblema[]>('carpetas_revisar');

// ---- with arguments ----
export const ajustesGuardar = (ajustes: Ajustes) => llamar<Ajustes>('ajustes_guardar', { ajustes });

// The tracks cross in columns (a third of the bytes of the plain form for a large
// library) and are rebuilt here into the same records the plain form gives.
export const catalogoLocal = (recargar = false, alProgreso?: ManejadorProgreso): Promise<Catalogo> =>
  llamar<CatalogoCompacto | Catalogo>('catalogo_local', {
    recargar,
    onProgress: canalProgreso(alProgreso),
    compacto: true,
  }).then(
    catalogoDeRespuesta,
  );

export const ondalEntrar = (usuario: string, clave: string) =>
  llamar<RespuestaSesion>('ondal_entrar', { usuario, clave });

export const ondalCatalogo = (alProgreso?: ManejadorProgreso) =>
  llamar<CatalogoServidor>('ondal_catalogo', { onProgress: canalProgreso(alProgreso) });

export const ondalProbar = (servidor: string, token: string) =>
  llamar<Perfil>('ondal_probar', { servidor, token });

export const ondalCredito = (t: string, solicitud: string) => llamar<number>('ondal_credito', { t, solicitud });

export const ondalFavorito = (path: string) => llamar<string[]>('ondal_favorito', { path });

export const ondalFolio = (code: string) => llamar<ResultadoCreditos>('ondal_folio', { code });

export const ondalHistorial = (periodo: string, orden: string) =>
  llamar<Historial>('ondal_historial', { periodo, orden });

export const ondalGuardarControl = (control: ControlBar) =>
  llamar<Perfil>('ondal_guardar_control', { ...control });

export const ondalBloquear = (title: string) => llamar<Bloqueada[]>('ondal_bloquear', { title });

export const ondalDesbloquear = (id: number) => llamar<Bloqueada[]>('ondal_desbloquear', { id });

export const ondalComando = (command: string, value = 50, sesion?: string) =>
  llamar<null>('ondal_comando', { command, value, sesion });

export const publicidadImportar = (rutas: string[]) => llamar<Publicidad[]>('publicidad_importar', { rutas });

export const ondalGuardarTarifas = (tarifas: Tarifas) => llamar<Tarifas>('ondal_guardar_tarifas', { tarifas });

export const sistemaAccion = (accion: string) => llamar<null>('sistema_accion', { accion });

export const ondalMonedaTeclado = (canal: number, solicitud: string) =>
  llamar<ResultadoCreditos>('ondal_moneda_teclado', { canal, solicitud });

export const ondalReiniciarCreditos = (solicitud: string) =>
  llamar<number>('ondal_reiniciar_creditos', { solicitud });

export const pistaExportar = (pista: Pista, destino: string, alProgreso?: ManejadorProgreso) =>
  llamar<string>('pista_exportar', { pista, destino, onProgress: canalProgreso(alProgreso) });

export const portadaBuscar = (artista: string, album: string) =>
  llamar<Portada | null>('portada_buscar', { artista, album });

export const portadaGuardada = (artista: string, album: string) =>
  llamar<Portada | null>('portada_guardada', { artista, album });

export const wifiOperacion = (accion: string, datos?: DatosWifi) =>
  llamar<EstadoWifi>('wifi_operacion', { accion, ...(datos ?? {}) });

export const equipoLatido = (metricas: unknown = {}, ubicacion: Ubicacion | null = null) =>
  llamar<InformeEquipo>('equipo_latido', { metricas, ubicacion });

export const fondoImportar = (ruta: string) => llamar<string>('fondo_importar', { ruta });

export const streamRemoto = (ruta: string) => llamar<string>('stream_remoto', { ruta });

export const versionDescargar = (alProgreso?: ManejadorProgreso) =>
  llamar<null>('version_descargar', { onProgress: canalProgreso(alProgreso) });

export const versionInstalar = (silenciosa = false) => llamar<InstaladorAbierto>('version_instalar', { silenciosa });

export const permisosOperacion = (accion: string, permiso?: string) =>
  llamar<EstadoPermisos>('permisos_operacion', { accion, permiso });

export const ondalColaEstado = (id: number, nuevo: string) => llamar<null>('ondal_cola_estado', { id, nuevo });

export const dispositivoKiosco = (activar: boolean) => llamar<null>('dispositivo_kiosco', { activar });

export const pantallasInalambricas = (accion: string, url?: string) =>
  llamar<EstadoPantallas>('pantallas_inalambricas', { accion, url });

export const descargarPista = (ruta: string, titulo: string, artista: string, genero: string) =>
  llamar<number>('descargar_pista', { ruta, titulo, artista, genero });

export const descargasBorrar = (rutas: string[]) => llamar<number>('descargas_borrar', { rutas });

// The video-call service: the back end checks the path, adds the account token and answers
// the server's JSON unchanged.
export const vcApi = (metodo: 'GET' | 'POST', ruta: string, cuerpo: unknown = null) =>
  llamar<ValorJson>('vc_api', { metodo, ruta, cuerpo });
