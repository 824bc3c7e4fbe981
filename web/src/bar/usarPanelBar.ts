import { useCallback, useEffect, useRef, useState } from 'react';
import { abrirExterno } from '../shell';
import { ondalFolio, ondalMonedas } from '../puente/cobro';
import { equipoEstado } from '../puente/equipo';
import { ondalBloquear, ondalComando, ondalControl, ondalDesbloquear, ondalEquipos, ondalGuardarControl, ondalHistorial } from '../puente/panel';
import { esDesenlaceDesconocido, esSinConexion, textoDeError } from '../comun/errores';
import { cantidadEsMx } from '../comun/formato';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { creditosFijar, turnoSaldo, type TurnoSaldo } from '../cuenta/almacenCuenta';
import { saldoReleerCon } from '../cuenta/relecturas';
import type { Perfil } from '../tipos/cuenta';
import type { Bloqueada, Historial, PanelControl, SesionEquipo } from '../tipos/panel';
import { direccionAdministracion, equipoPredeterminado, sesionesDe, umbralDeTexto } from './reglas';

export type Seccion = 'resumen' | 'control' | 'historial' | 'biblioteca' | 'equipos';
export type Operacion = 'comando' | 'moneda' | 'folio' | 'control' | 'bloquear' | 'desbloquear';
export type ComandoRemoto = 'play_pause' | 'next' | 'volume';

export const TEXTO_SIN_EQUIPO = 'Selecciona un equipo vinculado para enviar el comando.';

const PERIODO_INICIAL = '30';
const UMBRAL_INICIAL = '5';

// A failure as the panel keeps it: its whole text for the operator, and whether it got no reply.
const conFallo = (err: unknown) => ({ error: textoDeError(err), sinConexion: esSinConexion(err) });

const avisoAgregados = (n: number) =>
  n === 1 ? 'Se agregó 1 crédito a tu cuenta.' : `Se agregaron ${cantidadEsMx(n, 'crédito', 'créditos')} a tu cuenta.`;

export interface PanelBarEstado {
  control: PanelControl | null;
  historial: Historial | null;
  sesiones: SesionEquipo[];
  seccion: Seccion;
  periodo: string;
  cargando: boolean;
  error: string;
  // The failure in `error` got no reply from the account server at all (by its code).
  sinConexion: boolean;
  aviso: string;
  folio: string;
  titulo: string;
  mensaje: string;
  mostrarMensaje: boolean;
  mantenimiento: boolean;
  // The number field as typed; read with umbralDeTexto.
  umbral: string;
  volumen: number;
  equipo: string;
  // When the state last changed: the online marks are measured against it, so they follow each
  // new drawing of the panel and no timer.
  ahora: number;
}

export interface PanelBar extends PanelBarEstado {
  // The operation that runs, '' when none.
  ocupado: Operacion | '';
  fijar: (cambio: Partial<Pick<PanelBarEstado, 'seccion' | 'folio' | 'titulo' | 'mensaje' | 'mostrarMensaje' | 'mantenimiento' | 'umbral' | 'volumen' | 'equipo'>>) => void;
  cambiarPeriodo: (periodo: string) => void;
  actualizar: () => void;
  comando: (c: ComandoRemoto) => void;
  registrarMoneda: () => void;
  canjearFolio: () => void;
  guardarControl: () => void;
  bloquear: () => void;
  desbloquear: (b: Bloqueada) => void;
  administrar: () => void;
}

const INICIAL: PanelBarEstado = {
  control: null,
  historial: null,
  sesiones: [],
  seccion: 'resumen',
  periodo: PERIODO_INICIAL,
  cargando: false,
  error: '',
  sinConexion: false,
  aviso: '',
  folio: '',
  titulo: '',
  mensaje: '',
  mostrarMensaje: false,
  mantenimiento: false,
  umbral: UMBRAL_INICIAL,
  volumen: 50,
  equipo: '',
  ahora: 0,
};

// The operator panel's state: the load of its four commands and the operations, one at a time.
// Every balance the server answers it goes to the account's store (the jukebox shows it too).
export function usarPanelBar(servidor: string | undefined): PanelBar {
  const { enCurso, correr, ocupada, montada } = usarUnaTarea<Operacion>();
  const [e, setEstado] = useState<PanelBarEstado>(() => ({ ...INICIAL, ahora: Date.now() }));
  const setE = useCallback(
    (cambiar: (a: PanelBarEstado) => PanelBarEstado) => setEstado((a) => ({ ...cambiar(a), ahora: Date.now() })),
    [],
  );
  const fijar = useCallback((cambio: Partial<PanelBarEstado>) => setE((a) => ({ ...a, ...cambio })), [setE]);
  const refEstado = useRef(e);
  refEstado.current = e;
  // Only the newest load may apply its answers: a slow load of another period finishing last
  // would put that period's history under the label chosen since.
  const cargaActual = useRef(0);

  const publicarPerfil = (perfil: Perfil, turno: TurnoSaldo) => {
    if (typeof perfil.creditos === 'number') creditosFijar(perfil.creditos, turno);
  };

  const cargar = useCallback(async (periodo: string) => {
    const n = ++cargaActual.current;
    setE((a) => ({ ...a, cargando: true, error: '', sinConexion: false }));
    const vigente = () => montada() && n === cargaActual.current;
    try {
      const turno = turnoSaldo('lectura');
      const [control, historial, equipos, estado] = await Promise.all([
        ondalControl(),
        ondalHistorial(periodo, 'newest'),
        ondalEquipos(),
        equipoEstado(),
      ]);
      if (!vigente()) return;
      const sesiones = sesionesDe(equipos);
      const perfil = control.perfil ?? {};
      publicarPerfil(perfil, turno);
      const mensaje = typeof perfil.mensaje === 'string' ? perfil.mensaje : '';
      setE((a) => ({
        ...a,
        equipo: equipoPredeterminado(a.equipo, estado, sesiones),
        control,
        historial,
        sesiones,
        mensaje,
        mostrarMensaje: mensaje !== '',
        mantenimiento: perfil.mantenimiento === true,
        umbral: String(typeof perfil.umbralBajo === 'number' ? perfil.umbralBajo : 5),
      }));
    } catch (err) {
      if (vigente()) fijar(conFallo(err));
    } finally {
      if (vigente()) fijar({ cargando: false });
    }
  }, [fijar, montada, setE]);

  useEffect(() => {
    void cargar(PERIODO_INICIAL);
  }, [cargar]);

  // The end of an operation renews `ahora` even when it changes nothing else, as any change does.
  const operar = useCallback(
    (nombre: Operacion, trabajo: () => Promise<Partial<PanelBarEstado> | void>) =>
      correr(nombre, async () => {
        fijar({ error: '', sinConexion: false, aviso: '' });
        try {
          const cambio = await trabajo();
          if (montada()) fijar(cambio ?? {});
        } catch (err) {
          if (montada()) fijar(conFallo(err));
        }
      }),
    [correr, fijar, montada],
  );

  // The answered balance goes to the jukebox and into the profile the panel shows.
  const conSaldo = (creditos: number, turno: TurnoSaldo): Partial<PanelBarEstado> => {
    creditosFijar(creditos, turno);
    const c = refEstado.current.control;
    return c ? { control: { ...c, perfil: { ...c.perfil, creditos } } } : {};
  };

  // A coin or a voucher that may have reached the server without a reply: the panel says it
  // cannot know, and reads the balance again until it has the server's figure (or gives up),
  // with the operation still under way, so the same coin is not registered twice meanwhile.
  const desenlaceDesconocido = async (err: unknown, que: string): Promise<Partial<PanelBarEstado>> => {
    if (!esDesenlaceDesconocido(err)) throw err;
    const sinSaber = `No se sabe si ${que}: el servidor no respondió.`;
    if (montada()) fijar({ error: `${sinSaber} Consultando el saldo en el servidor…` });
    const control = await saldoReleerCon(ondalControl, (c) => c.perfil, montada);
    if (!control) return { error: `${sinSaber} Tampoco se pudo leer el saldo: revísalo antes de intentarlo otra vez.` };
    const saldo = cantidadEsMx(control.perfil.creditos ?? 0, 'crédito', 'créditos');
    return { control, error: `${sinSaber} El saldo en el servidor es de ${saldo}: revísalo antes de intentarlo otra vez.` };
  };

  const conBloqueadas = (bloqueadas: Bloqueada[]): PanelControl => ({
    ...(refEstado.current.control ?? { perfil: {}, recientes: [], ahora: null }),
    bloqueadas,
  });

  return {
    ...e,
    ocupado: enCurso,
    fijar,
    cambiarPeriodo: (periodo) => {
      fijar({ periodo });
      void cargar(periodo);
    },
    actualizar: () => {
      if (refEstado.current.cargando || ocupada()) return;
      void cargar(refEstado.current.periodo);
    },
    comando: (c) =>
      void operar('comando', async () => {
        const { equipo, volumen } = refEstado.current;
        if (!equipo) throw new Error(TEXTO_SIN_EQUIPO);
        await ondalComando(c, c === 'volume' ? volumen : 50, equipo);
        return { aviso: 'Comando enviado al equipo seleccionado. Lo recibirá en su próximo latido.' };
      }),
    registrarMoneda: () =>
      void operar('moneda', async () => {
        const turno = turnoSaldo('operacion');
        const r = await ondalMonedas().catch((err: unknown) => desenlaceDesconocido(err, 'la moneda se registró'));
        if (!('agregado' in r)) return r;
        return { ...conSaldo(r.creditos, turno), aviso: avisoAgregados(r.agregado) };
      }),
    canjearFolio: () =>
      void operar('folio', async () => {
        const codigo = refEstado.current.folio.trim();
        if (!codigo) return;
        const turno = turnoSaldo('operacion');
        const r = await ondalFolio(codigo).catch((err: unknown) => desenlaceDesconocido(err, 'el folio se canjeó'));
        if (!('agregado' in r)) return r;
        return { ...conSaldo(r.creditos, turno), folio: '', aviso: `Folio canjeado: +${cantidadEsMx(r.agregado, 'crédito', 'créditos')}.` };
      }),
    guardarControl: () =>
      void operar('control', async () => {
        const { mensaje, mostrarMensaje, mantenimiento, umbral } = refEstado.current;
        const umbralBajo = umbralDeTexto(umbral);
        if (umbralBajo === null) return;
        const turno = turnoSaldo('lectura');
        const perfil = await ondalGuardarControl({ anuncio: mensaje, anuncioActivo: mostrarMensaje, mantenimiento, umbralBajo });
        publicarPerfil(perfil, turno);
        const c = refEstado.current.control;
        return {
          control: c ? { ...c, perfil } : { perfil, bloqueadas: [], recientes: [], ahora: null },
          aviso: 'Configuración del bar guardada en Ondal.',
        };
      }),
    bloquear: () =>
      void operar('bloquear', async () => {
        const lista = await ondalBloquear(refEstado.current.titulo.trim());
        return { control: conBloqueadas(lista), titulo: '', aviso: 'Canción bloqueada para esta cuenta.' };
      }),
    desbloquear: (b) =>
      void operar('desbloquear', async () => {
        const lista = await ondalDesbloquear(b.id);
        return { control: conBloqueadas(lista), aviso: 'Canción desbloqueada.' };
      }),
    administrar: () => {
      abrirExterno(direccionAdministracion(servidor)).catch((err: unknown) => {
        if (montada()) fijar(conFallo(err));
      });
    },
  };
}
