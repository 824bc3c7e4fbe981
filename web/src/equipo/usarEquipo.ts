import { useCallback, useEffect, useRef, useState } from 'react';
import { listen } from '../shell';
import type { Ajustes } from '../tipos/ajustes';
import type { InformeEquipo } from '../tipos/equipo';
import { equipoEstado, equipoLatido, equipoUbicacion } from '../puente/equipo';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import { EVENTO_COMANDO_EQUIPO, EVENTO_EQUIPO_ESTADO, eventoEmitir } from '../comun/eventos';
import { sesionMultimediaFijar } from '../reproductor/medios';
import { metricasDeUso, usoIniciar } from './uso';
import { guardarUbicacion, ubicacionGuardada } from './ubicacion';

export const INTERVALO_LATIDO_MS = 30_000;
// A stored location fix older than this is asked again before a heartbeat.
const VIGENCIA_UBICACION_MS = 300_000;

export interface EstadoEquipoPagina {
  // The last applied device state; null until the first one.
  equipo: InformeEquipo | null;
  // The last failed heartbeat's rejection as it came, code and all (said in words by
  // comun/errores.ts); "" after a successful one.
  error: unknown;
  // One heartbeat cycle; resolves with the state it obtained.
  actualizar: () => Promise<InformeEquipo>;
}

const textoId = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

// The device link of the page: a heartbeat when the settings arrive, every 30 s, when the
// network comes back and whenever the account, the server or the location switch changes; and
// every state that arrives (its answers, the back-end events) applied once.
export function usarEquipo(ajustes: Ajustes | null): EstadoEquipoPagina {
  const [equipo, setEquipo] = useState<InformeEquipo | null>(null);
  const [error, setError] = useState<unknown>('');
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;
  // Raised on every restart of the heartbeat.
  const generacion = useRef(0);
  const corriendo = useRef(false);
  // Survives restarts, so a command is delivered at most once however often its state arrives.
  const ultimoComando = useRef('');

  const aplicarEstado = useCallback((estado: InformeEquipo) => {
    if (!estado || typeof estado !== 'object') return;
    const comando = typeof estado.comando === 'string' ? estado.comando : '';
    const id = textoId(estado.comandoId);
    if (comando && id && id !== ultimoComando.current) {
      // Seen even when not delivered: switching the panel on later does not replay it.
      ultimoComando.current = id;
      if (refAjustes.current?.escucharPanel === true) eventoEmitir(EVENTO_COMANDO_EQUIPO, comando);
    }
    setEquipo(estado);
    sesionMultimediaFijar(typeof estado.mediaQuery === 'string' ? estado.mediaQuery : '');
    eventoEmitir(EVENTO_EQUIPO_ESTADO, estado);
  }, []);

  const actualizar = useCallback(async (): Promise<InformeEquipo> => {
    if (corriendo.current) return equipoEstado();
    corriendo.current = true;
    const gen = generacion.current;
    const vigente = () => gen === generacion.current;
    const a = refAjustes.current;
    try {
      if (!a || !a.token) {
        const estado = await equipoEstado();
        if (vigente()) aplicarEstado(estado);
        return estado;
      }
      if (a.compartirUbicacion) {
        const { hora } = ubicacionGuardada();
        if (hora === 0 || Date.now() - hora > VIGENCIA_UBICACION_MS) {
          try {
            guardarUbicacion(await equipoUbicacion());
          } catch {
            // no provider: the heartbeat goes without a location
          }
        }
      }
      const ubicacion = a.compartirUbicacion ? ubicacionGuardada().ubicacion : null;
      try {
        const estado = await equipoLatido(metricasDeUso(a.fuente), ubicacion);
        if (vigente()) {
          aplicarEstado(estado);
          setError('');
        }
        return estado;
      } catch (fallo) {
        // The stored state still tells a block that this refusal (or another request) set.
        const estado = await equipoEstado();
        if (vigente()) {
          aplicarEstado(estado);
          setError(fallo);
        }
        return estado;
      }
    } finally {
      corriendo.current = false;
    }
  }, [aplicarEstado]);

  useEffect(() => usoIniciar(), []);

  // Without settings yet the cycle still runs: it reads the stored state.
  const clave = ajustes ? [ajustes.token, ajustes.servidor, ajustes.compartirUbicacion === true].join('\u0000') : '';
  // Before the first cycle of each restart: one begun earlier applies nothing.
  useEffect(() => {
    generacion.current += 1;
  }, [clave]);
  usarSondeo(clave, { alInicio: true, cada: INTERVALO_LATIDO_MS, alVolverRed: true }, () => {
    actualizar().catch(() => {});
  });

  useEffect(() => {
    if (!enAplicacion()) return;
    let vivo = true;
    const bajas: Array<() => void> = [];
    for (const evento of ['equipo:estado', 'equipo:bloqueado']) {
      listen<InformeEquipo>(evento, (e) => aplicarEstado(e.payload))
        .then((baja) => (vivo ? bajas.push(baja) : baja()))
        .catch(() => {});
    }
    return () => {
      vivo = false;
      bajas.forEach((b) => b());
    };
  }, [aplicarEstado]);

  return { equipo, error, actualizar };
}
