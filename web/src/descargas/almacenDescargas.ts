import { descargarPista, descargasBorrar, descargasLista } from '../puente/stream';
import { sinPrefijoError, textoDeError } from '../comun/errores';
import { CODIGOS, esFallo } from '../puente/codigos';
import type { Pista } from '../tipos/catalogo';
import type { Descarga } from '../tipos/descargas';
import { crearAlmacen } from '../comun/almacen';


// The page-wide store of offline downloads: the stored list and the one download run, which
// goes on while the operator leaves the settings screen.
export interface EstadoDescargas {
  lista: readonly Descarga[];
  rutas: ReadonlySet<string>;
  activa: boolean;
  total: number;
  hechas: number;
  fallidas: number;
  actual: string;
  error: string;
}

const INICIAL: EstadoDescargas = {
  lista: [],
  rutas: new Set(),
  activa: false,
  total: 0,
  hechas: 0,
  fallidas: 0,
  actual: '',
  error: '',
};

// Failures after which the other downloads of the run would fail the same way, by their code.
const { sinPermiso, limiteLleno, noCabe } = CODIGOS.descargar_pista;
const DETIENEN = [sinPermiso, limiteLleno, noCabe];
const TRABAJADORES = 2;

const almacen = crearAlmacen(INICIAL);
const cambiar = almacen.cambiar;
let cancelar = false;

export const descargasEstado = almacen.estado;
export const descargasSuscribir = almacen.suscribir;

function esDescarga(v: unknown): v is Descarga {
  if (!v || typeof v !== 'object') return false;
  const d = v as Record<string, unknown>;
  return (
    typeof d.ruta === 'string' &&
    typeof d.titulo === 'string' &&
    typeof d.artista === 'string' &&
    typeof d.genero === 'string' &&
    typeof d.bytes === 'number' &&
    typeof d.fecha === 'number'
  );
}

// Reads the stored list again; a failure keeps the old one.
export async function descargasRefrescar(): Promise<void> {
  let respuesta: unknown[];
  try {
    respuesta = await descargasLista();
  } catch {
    return;
  }
  if (!Array.isArray(respuesta)) return;
  const lista = respuesta.filter(esDescarga);
  cambiar({ lista, rutas: new Set(lista.map((d) => d.ruta)) });
}

// Downloads the server tracks of the list that are not stored yet, two at a time. A run
// already going on is left alone. Resolves when the run has ended.
export async function descargasIniciar(pistas: readonly Pista[]): Promise<void> {
  const { activa, rutas } = descargasEstado();
  if (activa) return;
  const candidatas = pistas.filter((p) => p.origen === 'servidor' && !rutas.has(p.ruta));
  if (candidatas.length === 0) {
    cambiar({ error: 'Todo eso ya está descargado.' });
    return;
  }
  cancelar = false;
  let detener = false;
  let cursor = 0;
  cambiar({ activa: true, total: candidatas.length, hechas: 0, fallidas: 0, actual: '', error: '' });

  const trabajar = async () => {
    while (!cancelar && !detener) {
      const pista = candidatas[cursor++];
      if (!pista) return;
      cambiar({ actual: pista.titulo });
      try {
        await descargarPista(pista.ruta, pista.titulo, pista.artista, pista.genero || pista.categoria || '');
        const hechas = descargasEstado().hechas + 1;
        cambiar({ hechas });
        // The list grows during the run.
        if (hechas % 5 === 0) void descargasRefrescar();
      } catch (e) {
        cambiar({ fallidas: descargasEstado().fallidas + 1, error: sinPrefijoError(textoDeError(e)) });
        if (DETIENEN.some((codigo) => esFallo(e, codigo))) detener = true;
      }
    }
  };
  await Promise.all(Array.from({ length: TRABAJADORES }, trabajar));
  await descargasRefrescar();
  cambiar({ activa: false, actual: '' });
}

// Stops the run before the next track; the downloads in progress finish and count.
export function descargasCancelar(): void {
  cancelar = true;
}

// Deletes the downloads of these paths (every one with an empty list), then reads the list
// again. A failed deletion is not shown and changes nothing.
export async function descargasQuitar(rutas: readonly string[]): Promise<void> {
  try {
    await descargasBorrar([...rutas]);
  } catch {
    return;
  }
  await descargasRefrescar();
}

// Back to the initial state (page tests, each with a fresh store).
export function descargasReiniciar(): void {
  cancelar = false;
  almacen.reiniciar();
}

// ---- sizes as the settings cards show them ----
const GB = 1_073_741_824;
const MB = 1_048_576;

// From 1 GB on, GB with one decimal; below, whole MB. A stored download never reads as
// 0 MB; the cache card may (`minimo` false).
export function textoTamano(bytes: number, minimo = true): string {
  if (bytes >= GB) return `${(bytes / GB).toFixed(1)} GB`;
  const mb = Math.round(bytes / MB);
  return `${minimo && bytes > 0 ? Math.max(1, mb) : mb} MB`;
}

// The downloads section's full scale: 12 × 2^30 bytes, shown as 12.0 GB (the back end
// refuses at 12,000,000,000).
export const ESCALA_DESCARGAS = 12 * GB;
