import { useCallback, useMemo, useRef, useState } from 'react';
import { textoDeError } from '../comun/errores';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

export type TipoAviso = 'error' | 'exito' | 'info';
export interface Aviso {
  texto: string;
  tipo: TipoAviso;
}
export type EstadoGuardado = 'inicial' | 'guardando' | 'listo' | 'error';

export interface Edicion {
  // The stored record with the changes still being saved laid over it.
  efectivo: Ajustes;
  aviso: Aviso | null;
  fijarAviso: (a: Aviso | null) => void;
  estadoGuardado: EstadoGuardado;
  accionEnCurso: string;
  guardarParcial: (parcial: AjustesParciales) => Promise<void>;
  cambiarAjuste: (parcial: AjustesParciales) => void;
  // Runs one piece of work and shows why it failed as the notice; true when it went through.
  intentar: (trabajo: () => Promise<void>) => Promise<boolean>;
  // The same, one action at a time: a call while another runs is ignored.
  ejecutarAccion: (nombre: string, trabajo: () => Promise<void>) => Promise<void>;
  // Continuations check this before touching state: the screen may be gone.
  montada: () => boolean;
}

// The editing machinery every section and card of the settings screen shares: saves counted in
// flight, pending changes numbered per key so an older save never undoes a newer change, and
// one action at a time.
export function usarEdicion(ajustes: Ajustes, onGuardar: (p: AjustesParciales) => Promise<void>): Edicion {
  const [pendientes, setPendientes] = useState<AjustesParciales>({});
  const secuencias = useRef<Record<string, number>>({});
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const [estadoGuardado, setEstadoGuardado] = useState<EstadoGuardado>('inicial');
  const enCurso = useRef(0);
  const { enCurso: accionEnCurso, correr, montada } = usarUnaTarea<string>();
  const refGuardar = useRef(onGuardar);
  refGuardar.current = onGuardar;

  const guardarParcial = useCallback(async (parcial: AjustesParciales) => {
    enCurso.current += 1;
    setEstadoGuardado('guardando');
    try {
      await refGuardar.current(parcial);
      if (montada() && enCurso.current === 1) setEstadoGuardado('listo');
    } catch (e) {
      if (montada()) {
        setEstadoGuardado('error');
        setAviso({ texto: `No se pudieron guardar los cambios: ${textoDeError(e)}`, tipo: 'error' });
      }
      throw e;
    } finally {
      enCurso.current -= 1;
    }
  }, [montada]);

  const cambiarAjuste = useCallback(
    (parcial: AjustesParciales) => {
      const mias: Record<string, number> = {};
      for (const k of Object.keys(parcial)) {
        const n = (secuencias.current[k] ?? 0) + 1;
        secuencias.current[k] = n;
        mias[k] = n;
      }
      setPendientes((p) => ({ ...p, ...parcial }));
      void guardarParcial(parcial)
        .catch(() => {})
        .finally(() => {
          if (!montada()) return;
          setPendientes((p) => {
            const resto: Record<string, unknown> = { ...p };
            for (const [k, n] of Object.entries(mias)) if (secuencias.current[k] === n) delete resto[k];
            return resto as AjustesParciales;
          });
        });
    },
    [guardarParcial, montada],
  );

  const intentar = useCallback(async (trabajo: () => Promise<void>) => {
    setAviso(null);
    try {
      await trabajo();
      return true;
    } catch (e) {
      if (montada()) setAviso({ texto: textoDeError(e), tipo: 'error' });
      return false;
    }
  }, [montada]);

  const ejecutarAccion = useCallback(
    async (nombre: string, trabajo: () => Promise<void>) => {
      await correr(nombre, async () => {
        await intentar(trabajo);
      });
    },
    [correr, intentar],
  );

  const efectivo = useMemo(() => ({ ...ajustes, ...pendientes }) as Ajustes, [ajustes, pendientes]);
  const fijarAviso = useCallback((a: Aviso | null) => {
    if (montada()) setAviso(a);
  }, [montada]);

  return {
    efectivo,
    aviso,
    fijarAviso,
    estadoGuardado,
    accionEnCurso,
    guardarParcial,
    cambiarAjuste,
    intentar,
    ejecutarAccion,
    montada,
  };
}
