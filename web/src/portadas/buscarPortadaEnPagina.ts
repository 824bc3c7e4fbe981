import { portadaBuscar } from '../puente/portadas';
import { EVENTO_PORTADA_DISPONIBLE, EVENTO_PORTADAS_LIMPIADAS, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import type { Portada } from '../tipos/portadas';

// The page's side of the online covers, shared by every screen: answers kept as long as the
// back end keeps its own records fresh, and one request per artist and album in flight, so
// many screens showing the same track ask once. Clearing the cover folder starts afresh:
// answers still pending from before are neither kept nor announced.

export const MAXIMO_ENTRADAS = 250;
export const VIGENCIA_IMAGEN_MS = 2_592_000_000; // 30 days
export const VIGENCIA_FALLO_MS = 900_000; // 15 minutes

interface Entrada {
  valor: Portada | null;
  expira: number;
}

// Insertion order is eviction order: replacing a key's value keeps its place.
const cache = new Map<string, Entrada>();
const enVuelo = new Map<string, Promise<Portada | null>>();
let generacion = 0;

export function esPortada(valor: unknown): valor is Portada {
  return typeof valor === 'object' && valor !== null && typeof (valor as { ruta?: unknown }).ruta === 'string';
}

function claveBusqueda(artista: string, album: string): string {
  return `${artista.trim().toLowerCase()}|${album.trim().toLowerCase()}`;
}

function guardar(clave: string, valor: Portada | null): void {
  cache.set(clave, { valor, expira: Date.now() + (valor ? VIGENCIA_IMAGEN_MS : VIGENCIA_FALLO_MS) });
  if (cache.size > MAXIMO_ENTRADAS) {
    const primera = cache.keys().next().value;
    if (primera !== undefined) cache.delete(primera);
  }
}

function olvidarTodo(): void {
  generacion += 1;
  cache.clear();
  enVuelo.clear();
}

eventoEscuchar(EVENTO_PORTADAS_LIMPIADAS, olvidarTodo);

// The cover of an artist and album (null when there is none); a failure is not kept.
export function buscarPortadaEnPagina(artista: string, album: string): Promise<Portada | null> {
  const clave = claveBusqueda(artista, album);
  const guardada = cache.get(clave);
  if (guardada && guardada.expira > Date.now()) return Promise.resolve(guardada.valor);
  const pendiente = enVuelo.get(clave);
  if (pendiente) return pendiente;

  const desde = generacion;
  const pedida = portadaBuscar(artista, album)
    .then((r) => {
      const valor = esPortada(r) ? r : null;
      if (desde === generacion) {
        if (valor) eventoEmitir(EVENTO_PORTADA_DISPONIBLE, { artista, album, portada: valor });
        guardar(clave, valor);
      }
      return valor;
    })
    .finally(() => {
      if (desde === generacion) enVuelo.delete(clave);
    });
  enVuelo.set(clave, pedida);
  return pedida;
}

// For tests: a page freshly loaded.
export function olvidarPortadasEnPagina(): void {
  olvidarTodo();
  generacion = 0;
}
