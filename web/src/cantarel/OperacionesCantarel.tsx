import { useCallback, useEffect, useRef, useState } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Historial } from '../tipos/panel';
import { guardarDialogo } from '../shell';
import { ondalReiniciarCreditos } from '../puente/cobro';
import { ondalHistorial } from '../puente/panel';
import { sistemaAccion, ventanaPantallaCompleta } from '../puente/sistema';
import { pistaExportar } from '../puente/stream';
import type { Progreso } from '../puente/progreso';
import { falloAnotar, falloParaInvitado, motivoParaInvitado, textoDeError } from '../comun/errores';
import { enAplicacion } from '../comun/plataforma';
import { nuevoUuid } from '../comun/uuid';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { EVENTO_ATAJO, eventoEscuchar } from '../comun/eventos';
import { tecladoEfectivo } from '../teclado/teclas';
import type { IdAccion } from '../teclado/acciones';
import type { Reproductor } from '../reproductor/usarReproductor';
import { creditosFijar, cuentaEstado, cuentaSuscribir, turnoSaldo } from '../cuenta/almacenCuenta';
import { usarCuenta } from '../cuenta/usarCuenta';
import { textoMonto } from '../cobro/InsigniaPrecio';
import { DialogoOperaciones } from './DialogoOperaciones';
import { esDialogoOperacion, extensionGuardar, nombreSugerido, rankingDeSesion, type DialogoOperacion } from './operaciones';

export interface PropsOperacionesCantarel {
  ajustes: Ajustes;
  activa: boolean;
  pista: Pista | null;
  rep: Reproductor;
  sesion: Pista[];
  onNavegar: (accion: IdAccion) => void;
  onAviso: (texto: string) => void;
  onRestablecer: () => void;
}

type TareaOperacion = 'sistema' | 'guardar' | 'restablecer';

const SOLO_ESCRITORIO = 'Esta acción está disponible en la aplicación de escritorio.';

const volumenLimitar = (v: number) => Math.min(1, Math.max(0, Math.round(v * 1000) / 1000));

async function pantallaCompletaAlternar(): Promise<void> {
  if (enAplicacion()) {
    await ventanaPantallaCompleta();
    return;
  }
  if (document.fullscreenElement) await document.exitFullscreen();
  else await document.documentElement.requestFullscreen();
}

// The one receiver of the key actions of the jukebox (the coin acceptors' signals go their own
// way: cobro/senalMonedero.ts). While the jukebox shows and none of its dialogs is open it
// carries out the playback and volume actions on the player, opens the
// operator's dialogs (close, power off, save a copy, reset, coin history, ranking) and hands
// every browsing action to the view's navigation.
export function OperacionesCantarel(props: PropsOperacionesCantarel) {
  const ref = useRef(props);
  ref.current = props;
  const { tarifasServidor: tarifas, creditos: saldo } = usarCuenta();

  const [abierto, setAbierto] = useState<DialogoOperacion | null>(null);
  const refAbierto = useRef(abierto);
  refAbierto.current = abierto;
  const { enCurso, correr, ocupada } = usarUnaTarea<TareaOperacion>();
  // The history is on its way: shown like a task, but the dialog can still be closed.
  const [cargando, setCargando] = useState(false);
  const [error, setError] = useState('');
  const [historial, setHistorial] = useState<Historial | null>(null);
  const [pistaGuardar, setPistaGuardar] = useState<Pista | null>(null);
  const [progreso, setProgreso] = useState<Progreso | null>(null);
  const [vaciarCola, setVaciarCola] = useState(true);
  const [saldoCero, setSaldoCero] = useState(false);
  const refSolicitud = useRef(nuevoUuid());

  const abrir = useCallback((d: DialogoOperacion) => {
    setError('');
    setProgreso(null);
    setHistorial(null);
    setAbierto(d);
  }, []);

  const cerrar = useCallback(() => {
    if (ocupada()) return;
    setAbierto(null);
  }, [ocupada]);

  // One task at a time; a failure stays in the dialog, in the words a guest reads, and nothing
  // after it runs.
  const tarea = (nombre: TareaOperacion, cuerpo: () => Promise<void>) =>
    correr(nombre, async () => {
      setError('');
      try {
        await cuerpo();
      } catch (err) {
        setError(falloParaInvitado(err));
      }
    });

  // The coin history (and the ranking it holds) while one of those dialogs is open with an
  // account; an answer that comes after the dialog closed or the account changed is dropped.
  // A slow server may take minutes to answer, so the dialog never waits for it to close. Each
  // credit operation that answers while it is open (a coin, a charge) reads the list again:
  // one read at a time, and one more after it when operations answered meanwhile. Its balance
  // goes to the account store, which the dialog shows.
  const token = props.ajustes.token;
  const conHistorial = (abierto === 'historial' || abierto === 'ranking') && !!token;
  useEffect(() => {
    if (!conHistorial) return;
    let vigente = true;
    let enCurso = false;
    let otraVez = false;
    const leer = () => {
      if (enCurso) {
        otraVez = true;
        return;
      }
      enCurso = true;
      const turno = turnoSaldo('lectura');
      ondalHistorial('30', 'newest')
        .then((h) => {
          if (!vigente) return;
          creditosFijar(h.resumen.saldo, turno);
          setHistorial(h);
          setError('');
        })
        .catch((err: unknown) => {
          if (vigente) setError(falloParaInvitado(err));
        })
        .finally(() => {
          enCurso = false;
          if (!vigente) return;
          setCargando(false);
          if (otraVez) {
            otraVez = false;
            leer();
          }
        });
    };
    setCargando(true);
    setHistorial(null);
    setError('');
    leer();
    let asentadas = cuentaEstado().operacionesAsentadas;
    const dejarDeOir = cuentaSuscribir(() => {
      const n = cuentaEstado().operacionesAsentadas;
      if (n === asentadas) return;
      asentadas = n;
      leer();
    });
    return () => {
      vigente = false;
      dejarDeOir();
      setCargando(false);
    };
  }, [conHistorial, token]);

  useEffect(() => {
    const alAtajo = (accion: IdAccion) => {
      const p = ref.current;
      if (typeof accion !== 'string') return;
      if (!p.activa || refAbierto.current) return;
      const paso = tecladoEfectivo(p.ajustes).pasoVolumen / 100;
      switch (accion) {
        case 'volumenSubir':
          p.rep.setVolumen((v) => volumenLimitar(v + paso));
          return;
        case 'volumenBajar':
          p.rep.setVolumen((v) => volumenLimitar(v - paso));
          return;
        case 'silencio':
          p.rep.setSilenciado((s) => !s);
          return;
        case 'pausa':
          p.rep.alternar();
          return;
        case 'siguiente':
          p.rep.siguiente();
          return;
        case 'pantallaCompleta':
          pantallaCompletaAlternar().catch((err: unknown) => {
            falloAnotar(textoDeError(err));
            ref.current.onAviso(`No se pudo cambiar la pantalla: ${motivoParaInvitado(err)}`);
          });
          return;
        case 'reiniciar':
          if (p.rep.estado.preparando) {
            p.onAviso('Espera a que termine de iniciar la canción.');
            return;
          }
          setVaciarCola(true);
          setSaldoCero(false);
          refSolicitud.current = nuevoUuid();
          abrir('reiniciar');
          return;
        case 'comprar':
          if (!p.pista) {
            p.onAviso('Selecciona la canción que quieres guardar.');
            return;
          }
          setPistaGuardar(p.pista);
          abrir('comprar');
          return;
        default:
          if (esDialogoOperacion(accion)) abrir(accion);
          else p.onNavegar(accion);
      }
    };
    return eventoEscuchar(EVENTO_ATAJO, alAtajo);
  }, [abrir]);

  if (!abierto) return null;

  const sistema = (accion: 'cerrar' | 'apagar') =>
    tarea('sistema', async () => {
      if (!enAplicacion()) throw new Error(SOLO_ESCRITORIO);
      await sistemaAccion(accion);
      setAbierto(null);
    });

  const guardar = () =>
    tarea('guardar', async () => {
      const pista = pistaGuardar;
      if (!pista) return;
      const extension = extensionGuardar(pista);
      const destino = await guardarDialogo({
        title: 'Guardar canción',
        defaultPath: nombreSugerido(pista),
        filters: [{ name: 'Archivo multimedia', extensions: [extension] }],
      });
      if (!destino) return;
      setProgreso({ fase: 'Preparando archivo', actual: 0, total: null, unidad: 'bytes' });
      const guardada = await pistaExportar(pista, destino, setProgreso);
      setAbierto(null);
      ref.current.onAviso(`Canción guardada en ${guardada}`);
    });

  const restablecerTodo = () =>
    tarea('restablecer', async () => {
      const p = ref.current;
      // A retry after a failed reset sends the same request id: the server counts it once. Its
      // answer is newer than any charge or read still on its way, which then no longer count.
      if (saldoCero) {
        const turno = turnoSaldo('operacion');
        creditosFijar(await ondalReiniciarCreditos(refSolicitud.current), turno);
      }
      // A start may have begun meanwhile (the song before it ended): it is given up too.
      if (vaciarCola) p.rep.detenerYVaciar();
      p.onRestablecer();
      setAbierto(null);
      p.onAviso('Cantarel restablecida.');
    });

  const confirmar = () => {
    if (abierto === 'cerrar' || abierto === 'apagar') void sistema(abierto);
    else if (abierto === 'comprar') void guardar();
    else if (abierto === 'reiniciar') void restablecerTodo();
  };

  const rol = props.ajustes.rol;
  return (
    <DialogoOperaciones
      abierto={abierto}
      ocupado={enCurso !== ''}
      cargando={cargando}
      error={error}
      teclado={tecladoEfectivo(props.ajustes)}
      conCuenta={!!token}
      puedeReiniciarSaldo={rol === 'admin' || rol === 'bar'}
      historial={historial}
      saldo={saldo}
      monto={(n) => textoMonto(n, props.ajustes.precioUnidad, tarifas)}
      ranking={historial ? historial.populares : rankingDeSesion(props.sesion)}
      pista={pistaGuardar}
      progreso={progreso}
      vaciarCola={vaciarCola}
      saldoCero={saldoCero}
      onVaciarCola={setVaciarCola}
      onSaldoCero={setSaldoCero}
      onCerrar={cerrar}
      onConfirmar={confirmar}
    />
  );
}
