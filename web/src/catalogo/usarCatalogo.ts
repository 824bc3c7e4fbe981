import { useCallback, useEffect, useRef, useState } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Progreso } from '../puente/progreso';
import { catalogoLocal } from '../puente/catalogo';
import { ondalTarifas } from '../puente/cobro';
import { ondalCatalogo } from '../puente/cuenta';
import { equipoLatido } from '../puente/equipo';
import { textoDeError } from '../comun/errores';
import { sesionMultimediaFijar } from '../reproductor/medios';
import {
  creditosFijar,
  cuentaEstado,
  favoritosFijar,
  tarifasEnUsoFijar,
  tarifasFijar,
  turnoSaldo,
} from '../cuenta/almacenCuenta';
import { servidorRespondio } from '../cuenta/relecturas';
import type { Categoria, Pista } from '../tipos/catalogo';
import { categoriasAgrupar, pistasDeServidor } from './servidor';
import { indiceCatalogo } from './indice';

export function progresoInicial(fase: string): Progreso {
  return { fase, actual: 0, total: null, unidad: '' };
}

// The catalogue the whole page browses, and its load. Loads may overlap: each takes the next
// generation number, and only the newest may still change anything. A server catalogue also
// brings the account's balance, favourites and tariffs, which go to the account store.
// alCambiarCuenta: a download answered a name or role other than the page's settings hold
// (the back end has stored them).
export function usarCatalogo(
  refAjustes: { current: Ajustes | null },
  alTerminarCarga: () => void,
  alCambiarCuenta?: () => void,
) {
  const [pistas, setPistas] = useState<Pista[]>([]);
  const [categorias, setCategorias] = useState<Categoria[]>([]);
  const [cargando, setCargando] = useState(false);
  // Why the catalogue is not there: the load's rejection as it came, code and all (a guest reads
  // it through comun/errores.ts, the operator its text); null when it is.
  const [errorCatalogo, setErrorCatalogo] = useState<unknown>(null);
  const [sinConexion, setSinConexion] = useState(false);
  const [progreso, setProgreso] = useState<Progreso>(progresoInicial('Leyendo tus ajustes'));

  const generacion = useRef(0);
  const refTerminar = useRef(alTerminarCarga);
  refTerminar.current = alTerminarCarga;
  const refCuenta = useRef(alCambiarCuenta);
  refCuenta.current = alCambiarCuenta;

  const cargarCatalogo = useCallback(async (recargar = false): Promise<boolean | undefined> => {
    const ajustes = refAjustes.current;
    if (!ajustes) return false;
    const g = ++generacion.current;
    const vigente = () => generacion.current === g;
    const alProgreso = (p: Progreso) => {
      if (vigente()) setProgreso(p);
    };
    const servidor = ajustes.fuente !== 'local';

    setCargando(true);
    setErrorCatalogo(null);
    setProgreso(progresoInicial(servidor ? 'Conectando con tu catálogo' : 'Buscando tu música'));
    try {
      if (servidor) {
        if (!ajustes.token) {
          creditosFijar(0);
          favoritosFijar([]);
          setPistas([]);
          setCategorias([]);
          setErrorCatalogo('Conecta tu cuenta del servidor en Ajustes para ver el catálogo en línea.');
          return undefined;
        }
        // The heartbeat goes beside the catalogue, not before it: a slow server or a stuck
        // system snapshot never holds the music back. A ban it reports while the catalogue
        // is still coming stops the load; one that comes later reaches the blocked screen
        // through the device state all the same.
        const bloqueo = new Promise<never>((_, detener) => {
          equipoLatido({}, null).then(
            (equipo) => {
              sesionMultimediaFijar(typeof equipo.mediaQuery === 'string' ? equipo.mediaQuery : '');
              // Shown the way the page renders a raised error.
              if (equipo.baneado === true) detener(`Error: ${equipo.motivo || 'Equipo bloqueado'}`);
            },
            () => {},
          );
        });
        const turno = turnoSaldo('lectura');
        const r = (await Promise.race([ondalCatalogo(alProgreso), bloqueo])) ?? {};
        if (!vigente()) return false;
        setSinConexion(r.sinConexion === true);
        const actuales = refAjustes.current;
        if (
          r.sinConexion !== true &&
          actuales &&
          (r.perfil?.nombre !== actuales.nombre || r.perfil?.rol !== actuales.rol)
        ) {
          refCuenta.current?.();
        }
        const lista = await pistasDeServidor(Array.isArray(r.media) ? r.media : [], {
          vigente,
          alAvanzar: (hechas, total) =>
            setProgreso({ fase: 'Organizando canciones', actual: hechas, total, unidad: 'canciones' }),
        });
        if (!lista || !vigente()) return false;
        const perfil = r.perfil ?? {};
        setPistas(lista);
        setCategorias(categoriasAgrupar(lista));
        // An answer without a balance says nothing of it: it is not 0.
        if (typeof perfil.creditos === 'number') creditosFijar(perfil.creditos, turno);
        ondalTarifas()
          .then((t) => {
            if (vigente()) tarifasFijar(t);
          })
          .catch(() => {});
        const previas = cuentaEstado().tarifasEnUso;
        tarifasEnUsoFijar({
          costoCredito: r.costoCredito ?? 0,
          valorMoneda: r.valorMoneda ?? 0,
          monedasActivas: perfil.monedas,
          denominacionMoneda: previas?.denominacionMoneda ?? 5,
          moneda: previas?.moneda ?? 'MXN',
          editable: perfil.rol === 'admin',
        });
        favoritosFijar(Array.isArray(r.favoritos) ? r.favoritos : []);
        if (r.sinConexion !== true) servidorRespondio(true);
      } else {
        if (!ajustes.carpetas || ajustes.carpetas.length === 0) {
          setPistas([]);
          setCategorias([]);
          setErrorCatalogo('Todavía no agregas carpetas de música. Abre Ajustes y elige una.');
          return undefined;
        }
        const c = await catalogoLocal(recargar, alProgreso);
        if (!vigente()) return false;
        setPistas(c.pistas);
        setCategorias(c.categorias);
      }
      return true;
    } catch (e) {
      if (vigente()) setErrorCatalogo(e);
      return false;
    } finally {
      if (vigente()) {
        setCargando(false);
        refTerminar.current();
      }
    }
  }, [refAjustes]);

  // For automation and benchmarks from outside the bundle, like the shell's window.__rk.
  useEffect(() => {
    (window as unknown as { __rkCatalogo?: unknown }).__rkCatalogo = {
      cargar: cargarCatalogo,
      pistas,
      categorias,
      cargando,
      error: errorCatalogo === null ? null : textoDeError(errorCatalogo),
      indice: () => indiceCatalogo(pistas),
    };
  }, [cargarCatalogo, pistas, categorias, cargando, errorCatalogo]);

  return {
    pistas,
    categorias,
    cargando,
    errorCatalogo,
    sinConexion,
    progreso,
    setProgreso,
    cargarCatalogo,
  };
}
