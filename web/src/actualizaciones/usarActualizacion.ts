import { useCallback, useEffect, useRef, useState } from 'react';
import type { Progreso } from '../puente/progreso';
import type { ConsultaVersion } from '../tipos/version';
import { versionCancelar, versionComprobar, versionDescargar, versionInstalar } from '../puente/actualizaciones';
import { falloAnotar, textoDeError as textoError } from '../comun/errores';
import { EVENTO_COMPROBAR_VERSION, eventoEscuchar } from '../comun/eventos';
import { hayDialogoAbierto } from '../comun/usarDialogo';
import { usarSondeo } from '../comun/usarSondeo';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { musicaSonando } from '../reproductor/reproductorPagina';

export type FaseActualizacion =
  | 'inicial'
  | 'comprobando'
  | 'disponible'
  | 'descargando'
  | 'cancelando'
  | 'lista'
  | 'abriendo';

export interface EstadoActualizacion {
  consulta: ConsultaVersion | null;
  fase: FaseActualizacion;
  error: string;
  mensaje: string;
  abierto: boolean;
  progreso: Progreso;
  comprobar: (manual?: boolean) => Promise<void>;
  descargar: () => Promise<void>;
  cancelar: () => Promise<void>;
  abrir: (silenciosa?: boolean) => Promise<void>;
  cerrar: () => void;
}

// "1" when the night update is on; anything else (or no storage) is off.
export const CLAVE_AUTO_ACTUALIZAR = 'ruk-auto-actualizar';

export const PRIMERA_COMPROBACION_MS = 2_500;
export const CADA_COMPROBACION_MS = 21_600_000;
export const POSPONER_COMPROBACION_MS = 15_000;
export const POSPONER_DIALOGO_MS = 1_500;
export const TIC_NOCHE_MS = 60_000;
export const ENTRE_COMPROBACIONES_NOCHE_MS = 7_200_000;

const FASE_DESCARGA = 'Descargando actualización';

export function progresoInicial(total: number | null = null): Progreso {
  return { fase: FASE_DESCARGA, actual: 0, total, unidad: 'bytes' };
}

export function actualizacionNocturna(): boolean {
  try {
    return window.localStorage.getItem(CLAVE_AUTO_ACTUALIZAR) === '1';
  } catch {
    return false;
  }
}

export function fijarActualizacionNocturna(activa: boolean): void {
  try {
    window.localStorage.setItem(CLAVE_AUTO_ACTUALIZAR, activa ? '1' : '0');
  } catch {
    // a storage that cannot be written keeps the night update as it was
  }
}

// Another dialog (or the hidden window) puts a scheduled check or an automatic opening off.
function puedeMostrarse(): boolean {
  return document.visibilityState !== 'hidden' && !hayDialogoAbierto();
}

interface Visible {
  consulta: ConsultaVersion | null;
  fase: FaseActualizacion;
  error: string;
  mensaje: string;
  abierto: boolean;
  progreso: Progreso;
}

const INICIAL: Visible = {
  consulta: null,
  fase: 'inicial',
  error: '',
  mensaje: '',
  abierto: false,
  progreso: progresoInicial(),
};

// The page side of the self-update: the only caller of the four update commands. Checks run by
// themselves (2.5 s after `activo` turns on, then every six hours, put off while the window is
// hidden or a dialog shows); a download starts only when the operator asks, or at night when the
// night update is on, which also starts the installer once per downloaded version.
export function usarActualizacion(activo: boolean): EstadoActualizacion {
  // One check, download or installer start at a time; a call made meanwhile is dropped.
  const { correr, montada } = usarUnaTarea<'comprobar' | 'descargar' | 'abrir'>();
  const [visible, setVisible] = useState<Visible>(INICIAL);
  // The same state, current at once for operations and timers that run between renders.
  const actual = useRef<Visible>(INICIAL);
  const descartada = useRef('');
  const temporizadorDialogo = useRef<ReturnType<typeof setTimeout> | null>(null);
  const ultimaNoche = useRef(0);
  // The version whose installer the night job already started (one start per package).
  const iniciadaDeNoche = useRef('');

  // The dialog says a failure in a guest's words (the card, to the operator, as it is): its
  // exact text goes to the log.
  const cambiar = useCallback((parcial: Partial<Visible>) => {
    if (parcial.error) falloAnotar(parcial.error);
    if (!montada()) return;
    actual.current = { ...actual.current, ...parcial };
    setVisible(actual.current);
  }, [montada]);

  const quitarTemporizadorDialogo = useCallback(() => {
    if (temporizadorDialogo.current !== null) clearTimeout(temporizadorDialogo.current);
    temporizadorDialogo.current = null;
  }, []);

  const abrirCuandoSePueda = useCallback(() => {
    quitarTemporizadorDialogo();
    const intentar = () => {
      temporizadorDialogo.current = null;
      if (!montada()) return;
      if (puedeMostrarse()) cambiar({ abierto: true });
      else temporizadorDialogo.current = setTimeout(intentar, POSPONER_DIALOGO_MS);
    };
    intentar();
  }, [cambiar, montada, quitarTemporizadorDialogo]);

  const comprobar = useCallback(
    async (manual = false) => {
      if (actual.current.fase === 'lista') {
        if (manual) cambiar({ abierto: true });
        return;
      }
      await correr('comprobar', async () => {
        quitarTemporizadorDialogo();
        cambiar({ fase: 'comprobando', error: '', mensaje: '' });
        try {
          const consulta = await versionComprobar();
          if (!montada()) return;
          const oferta = consulta.disponible;
          if (oferta) {
            cambiar({ consulta, fase: 'disponible', mensaje: 'Nueva versión disponible.' });
            if (manual) cambiar({ abierto: true });
            else if (oferta.version !== descartada.current && !actualizacionNocturna()) abrirCuandoSePueda();
          } else {
            cambiar({ consulta, fase: 'inicial', mensaje: 'Tienes la versión más reciente.' });
          }
        } catch (e) {
          cambiar({ error: textoError(e), fase: 'inicial' });
        }
      });
    },
    [abrirCuandoSePueda, cambiar, correr, montada, quitarTemporizadorDialogo],
  );

  const descargar = useCallback(async () => {
    await correr('descargar', async () => {
      const tamano = actual.current.consulta?.disponible?.tamano ?? null;
      cambiar({ fase: 'descargando', error: '', mensaje: '', progreso: progresoInicial(tamano) });
      try {
        await versionDescargar((p) => cambiar({ progreso: p }));
        cambiar({ fase: 'lista', mensaje: 'Descarga verificada. Lista para instalar.' });
      } catch (e) {
        cambiar({ fase: 'disponible', error: textoError(e) });
      }
    });
  }, [cambiar, correr]);

  const cancelar = useCallback(async () => {
    cambiar({ fase: 'cancelando' });
    try {
      await versionCancelar();
    } catch (e) {
      if (actual.current.fase === 'cancelando') cambiar({ fase: 'descargando', error: textoError(e) });
    }
  }, [cambiar]);

  const abrir = useCallback(
    async (silenciosa = false) => {
      await correr('abrir', async () => {
        cambiar({ fase: 'abriendo', error: '' });
        try {
          await versionInstalar(silenciosa === true);
          cambiar({ mensaje: 'Instalador abierto. Sigue los pasos del sistema para completar la actualización.' });
        } catch (e) {
          cambiar({ error: textoError(e) });
        } finally {
          cambiar({ fase: 'lista' });
        }
      });
    },
    [cambiar, correr],
  );

  const cerrar = useCallback(() => {
    const fase = actual.current.fase;
    if (fase === 'descargando') {
      void cancelar();
      return;
    }
    if (fase === 'cancelando' || fase === 'abriendo') return;
    descartada.current = actual.current.consulta?.disponible?.version ?? '';
    cambiar({ abierto: false });
  }, [cambiar, cancelar]);

  // The operations as the timers see them: always the latest.
  const ops = useRef({ comprobar, descargar, abrir });
  ops.current = { comprobar, descargar, abrir };

  useEffect(() => quitarTemporizadorDialogo, [quitarTemporizadorDialogo]);

  // While enabled: a check 2.5 s after the start and every six hours, each put off 15 s at a
  // time while it cannot show (the last one put off waits; a newer tick takes its place).
  const pospuesta = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clave = activo ? 'actualizacion' : null;
  usarSondeo(clave, { primero: PRIMERA_COMPROBACION_MS, cada: CADA_COMPROBACION_MS }, (vigente) => {
    const programada = () => {
      if (pospuesta.current !== null) clearTimeout(pospuesta.current);
      pospuesta.current = null;
      if (!vigente()) return;
      if (puedeMostrarse()) void ops.current.comprobar(false);
      else pospuesta.current = setTimeout(programada, POSPONER_COMPROBACION_MS);
    };
    programada();
  });
  useEffect(
    () => () => {
      if (pospuesta.current !== null) clearTimeout(pospuesta.current);
      pospuesta.current = null;
    },
    [clave],
  );

  // The settings' event, while enabled.
  useEffect(() => {
    if (!activo) return;
    return eventoEscuchar(EVENTO_COMPROBAR_VERSION, () => {
      if (actual.current.fase === 'lista') cambiar({ abierto: true });
      else void ops.current.comprobar(true);
    });
  }, [activo, cambiar]);

  // The night job: every minute from 03:00 to 06:00 while the night update is on and no music
  // plays, one step at a time (check at most every two hours, download, start the installer
  // once per package).
  usarSondeo(clave, { cada: TIC_NOCHE_MS }, () => {
    if (!actualizacionNocturna()) return;
    const hora = new Date().getHours();
    if (hora < 3 || hora >= 6) return;
    if (musicaSonando()) return;
    const { fase, consulta } = actual.current;
    if (fase === 'inicial' && Date.now() - ultimaNoche.current > ENTRE_COMPROBACIONES_NOCHE_MS) {
      ultimaNoche.current = Date.now();
      void ops.current.comprobar(false);
    } else if (fase === 'disponible') {
      void ops.current.descargar();
    } else if (fase === 'lista') {
      const version = consulta?.disponible?.version ?? '';
      if (iniciadaDeNoche.current === version) return;
      iniciadaDeNoche.current = version;
      void ops.current.abrir(true);
    }
  });

  return { ...visible, comprobar, descargar, cancelar, abrir, cerrar };
}
