import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { Categoria, Pista } from '../tipos/catalogo';
import type { Progreso } from '../puente/progreso';
import { ondalCredito } from '../puente/cobro';
import { ondalFavorito } from '../puente/panel';
import { streamRemoto } from '../puente/stream';
import { esDesenlaceDesconocido, falloParaInvitado } from '../comun/errores';
import { AvisoPantalla } from '../comun/AvisoPantalla';
import { usarAvisoPasajero } from '../comun/usarAvisoPasajero';
import { ATRIBUTO_BASE_ENFOQUE } from '../comun/enfoque';
import { indiceCatalogo } from '../catalogo/indice';
import { crearBusqueda } from '../catalogo/coincidencias';
import { textoClave } from '../catalogo/normalizar';
import { usarReproductor, type Retomada } from '../reproductor/usarReproductor';
import { baseLocalObtener, medioLocalFalta, urlPista } from '../reproductor/medios';
import { MotorAudio } from '../reproductor/MotorAudio';
import { contarReproduccion } from '../equipo/uso';
import { usarDescargas } from '../descargas/usarDescargas';
import { espacioPublicidadServidor } from '../cobro/publicidadServidor';
import { ColaServidor } from '../cobro/ColaServidor';
import { SolicitudesPedido } from '../cobro/pedidos';
import { AnuncioPantalla } from '../cobro/AnuncioPantalla';
import { usarProyeccion } from '../pantalla/usarProyeccion';
import { costoCredito, creditosFijar, favoritosFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import { usarCuenta } from '../cuenta/usarCuenta';
import { favoritosReleer } from '../cuenta/relecturas';
import { usarEstadoCuenta } from '../cuenta/sondeosCuenta';
import { EVENTO_ABRIR_PERMISOS, EVENTO_AVISO_MONEDA, EVENTO_COMANDO_EQUIPO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { Nombre } from '../comun/Nombre';
import type { IdAccion } from '../teclado/acciones';
import { tecladoEfectivo } from '../teclado/teclas';
import { AvisoRockola } from './AvisoRockola';
import { ConfirmarReproduccion, type SolicitudReproduccion } from './ConfirmarReproduccion';
import { OperacionesCantarel } from './OperacionesCantarel';
import { AvisoRecuperacion } from './AvisoRecuperacion';
import { PantallaReposo } from './PantallaReposo';
import { BuscadorMusica } from './BuscadorMusica';
import { Explorador } from './Explorador';
import { ESTADO_INICIAL, type CambioVista, type ContextoVista, type EstadoVista } from './contexto';
import { agrupar, artistasDe, filtrar, grupoIndice, LIMITE_LISTA } from './filtros';
import {
  bloqueMover as bloqueSiguiente,
  navegar as movimientoDe,
  seleccionLimitar,
  type AccionConfirmar,
  type ModoExplorador,
} from './navegacion';
import { skinResolver } from './skins';
import { comandoRemoto } from './remoto';
import { DegradadoFlechas } from './piezas';
import { CabeceraCantarel } from './CabeceraCantarel';
import { PieCantarel } from './PieCantarel';
import { CuerpoSotaval } from './CuerpoSotaval';
import { CuerpoBrindex } from './CuerpoBrindex';
import { BarraQuelmar, CuerpoQuelmar } from './CuerpoQuelmar';
import './cantarel.css';
import './sotaval.css';
import './brindex.css';
import './quelmar.css';

export interface PropsVistaCantarel {
  ajustes: Ajustes;
  pistas: Pista[];
  categorias: Categoria[];
  cargando: boolean;
  // The catalogue's load failure, as it came (null when none).
  error: unknown;
  fuente: 'local' | 'servidor';
  progreso: Progreso;
  onGuardarPreferencias: (parcial: AjustesParciales) => void;
  onRecargar: () => void;
  activa: boolean;
  // The first screen's notice of the root view (a fall the program came back from, files kept
  // aside), shown as a strip below the header; it is told what the player took up and how
  // many songs its queue holds.
  avisoInicio?: (retomada: Retomada | null, enCola: number) => ReactNode;
}

const MAX_SESION = 500;
const ESPERA_PREFERENCIAS = 700;
const DURACION_AVISO = 4200;
// A song that did not start: long enough to be read from across the bar.
const DURACION_AVISO_FALLO = 12000;

export function brilloDeAjustes(valor: unknown): number {
  return typeof valor === 'number' && Number.isFinite(valor) ? Math.min(100, Math.max(35, valor)) : 100;
}

const MAX_ECOS = 8;

// What the jukebox saves of its own levels.
interface PreferenciasGuardadas {
  brilloCantarel: number;
  volumen: number;
  silenciado: boolean;
  aleatorio: boolean;
  repetir: string;
}

// Two states of the view that differ at most in the selection.
const soloSeleccion = (a: EstadoVista, b: EstadoVista) =>
  (Object.keys(a) as (keyof EstadoVista)[]).every((k) => k === 'seleccion' || a[k] === b[k]);

const repetirDe = (v: unknown) => (v === 'una' || v === 'todas' ? v : 'no');

// The screen guests use all night: the catalogue in the chosen skin, browsed with keys or
// the pointer, a confirmation before anything plays, and the player that owns the window's
// one media element.
export function VistaCantarel(props: PropsVistaCantarel) {
  const { ajustes, pistas, fuente, activa } = props;
  const skin = skinResolver(ajustes.skin);

  const [e, setE] = useState<EstadoVista>(ESTADO_INICIAL);
  // Every change made so far, drawn or not. Key actions arrive as a window event React does not
  // know, so their changes are drawn in a later task, and under load the next key comes first:
  // the handlers below read this, not the last render's state.
  const refE = useRef(e);
  const cambiar = useCallback((c: CambioVista) => {
    refE.current = { ...refE.current, ...c };
    setE(refE.current);
  }, []);
  const { aviso, mostrar, cerrar: cerrarAviso } = usarAvisoPasajero<{ texto: ReactNode; fallo: boolean }>();
  const mostrarAviso = useCallback(
    (texto: ReactNode, ms = DURACION_AVISO, fallo = false) => mostrar({ texto, fallo }, ms),
    [mostrar],
  );
  const avisoOperador = useCallback((texto: string) => mostrarAviso(texto, DURACION_AVISO_FALLO, true), [mostrarAviso]);
  // A coin's notice is the jukebox's passing notice while it shows; over another screen that
  // screen's own (app/AvisoMonedaEncargado.tsx) says it.
  useEffect(() => {
    if (!activa) return;
    return eventoEscuchar(EVENTO_AVISO_MONEDA, (texto) => mostrarAviso(texto));
  }, [activa, mostrarAviso]);
  const cuenta = usarCuenta();
  const { favoritos, mensaje, pedidosUrl } = cuenta;
  const [base, setBase] = useState('');

  // The page's own background lies wholly under the jukebox's, yet WebKit paints it again under
  // every repainted region (a pattern drawn from SVG, with no GPU): a plain colour meanwhile.
  useEffect(() => {
    if (!activa) return;
    const raiz = document.documentElement;
    raiz.dataset.rockola = 'visible';
    return () => {
      delete raiz.dataset.rockola;
    };
  }, [activa]);
  const [sesion, setSesion] = useState<Pista[]>([]);
  const brilloAjuste = brilloDeAjustes(ajustes.brilloCantarel);
  const [brillo, setBrillo] = useState(brilloAjuste);
  const [nivelesIniciales] = useState(() => ({
    volumen: ajustes.volumen,
    silenciado: ajustes.silenciado,
    aleatorio: ajustes.aleatorio,
    repetir: ajustes.repetir,
  }));
  const [medio, setMedio] = useState<HTMLVideoElement | null>(null);

  const refProps = useRef(props);
  refProps.current = props;

  // ---- the player ----
  const [solicitudesPedido] = useState(() => new SolicitudesPedido());
  const rep = usarReproductor(medio, {
    urlDe: async (p) => {
      if (p.origen === 'servidor') return streamRemoto(p.ruta);
      await baseLocalObtener();
      return urlPista(p, refProps.current.ajustes);
    },
    antesDeReproducir: async (p, solicitud) => {
      await espacioPublicidadServidor();
      const a = refProps.current.ajustes;
      if (p.sinCobro === true || p.origen !== 'servidor' || !a.cobrarCredito) return;
      const id = await solicitudesPedido.para(p, solicitud, a.servidor, a.usuario);
      const turno = turnoSaldo('operacion');
      creditosFijar(await ondalCredito(p.ruta, id), turno);
    },
    // a server track's address is the relay's: the server was asked for it before
    archivoFalta: async (p, url) => p.origen !== 'servidor' && (await medioLocalFalta(url)),
    alIniciar: (p) => {
      contarReproduccion();
      mostrarAviso(
        <>
          Reproduciendo: <Nombre texto={p.titulo} />
        </>,
      );
      setSesion((s) => (s.length >= MAX_SESION ? [...s.slice(s.length - MAX_SESION + 1), p] : [...s, p]));
    },
    // The levels start from the settings; later changes of the settings follow below.
    volumen: nivelesIniciales.volumen,
    silenciado: nivelesIniciales.silenciado,
    aleatorio: nivelesIniciales.aleatorio,
    repetir: nivelesIniciales.repetir,
    fundidoSeg: ajustes.fundidoSeg ?? 0,
  });
  const { estado } = rep;
  const refRep = useRef(rep);
  refRep.current = rep;

  // The levels follow the settings when they change, but not the echoes of our own saves: each
  // comes back a moment later (in order, several may be on their way), and a level the guest
  // moved since must not jump back to it.
  const ecos = useRef<Partial<Record<keyof PreferenciasGuardadas, unknown[]>>>({});
  const propio = (clave: keyof PreferenciasGuardadas, valor: unknown) => {
    const lista = ecos.current[clave] ?? [];
    const i = lista.indexOf(valor);
    if (i < 0) return false;
    ecos.current[clave] = lista.slice(i + 1);
    return true;
  };
  useEffect(() => {
    if (!propio('volumen', ajustes.volumen) && ajustes.volumen !== undefined) refRep.current.setVolumen(ajustes.volumen);
  }, [ajustes.volumen]);
  useEffect(() => {
    if (!propio('silenciado', ajustes.silenciado) && ajustes.silenciado !== undefined) refRep.current.setSilenciado(ajustes.silenciado);
  }, [ajustes.silenciado]);
  useEffect(() => {
    if (!propio('aleatorio', ajustes.aleatorio) && ajustes.aleatorio !== undefined) refRep.current.setAleatorio(ajustes.aleatorio);
  }, [ajustes.aleatorio]);
  useEffect(() => {
    if (!propio('repetir', ajustes.repetir) && ajustes.repetir !== undefined) refRep.current.setRepetir(ajustes.repetir);
  }, [ajustes.repetir]);

  usarProyeccion(medio, estado.actual, ajustes, base);
  const { rutas: descargas, descargasRefrescar } = usarDescargas();

  // ---- on display ----
  useEffect(() => {
    descargasRefrescar();
    let vivo = true;
    baseLocalObtener()
      .then((b) => {
        if (vivo && b) setBase(b);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [descargasRefrescar]);

  // A skin other than the third has no type tab, view mode or inline search.
  useEffect(() => {
    if (skin !== 'quelmar') cambiar({ tipo: null, vista: 'general', buscando: false });
  }, [skin, cambiar]);

  // ---- the account status and the operator panel's commands ----
  usarEstadoCuenta(fuente, ajustes, (comando) => comandoRemoto(comando, refRep.current));

  // Remote commands announced after a heartbeat.
  useEffect(
    () =>
      eventoEscuchar(EVENTO_COMANDO_EQUIPO, (comando) => {
        if (comando === 'permisos') eventoEmitir(EVENTO_ABRIR_PERMISOS);
        else if (typeof comando === 'string') comandoRemoto(comando, refRep.current);
      }),
    [],
  );

  // ---- derived lists ----
  const indice = useMemo(() => indiceCatalogo(pistas), [pistas]);
  const favoritosSet = useMemo(() => new Set(favoritos), [favoritos]);
  const artistas = useMemo(() => artistasDe(indice, e.genero), [indice, e.genero]);
  const filtradas = useMemo(
    () =>
      filtrar(indice, {
        skin,
        pestana: e.pestana,
        fuente,
        favoritos: favoritosSet,
        descargas,
        tipo: e.tipo,
        tipoBrindex: e.tipoBrindex,
        genero: e.genero,
        artista: e.artista,
        letra: e.letra,
        busqueda: e.busqueda,
      }),
    [indice, skin, e.pestana, fuente, favoritosSet, descargas, e.tipo, e.tipoBrindex, e.genero, e.artista, e.letra, e.busqueda],
  );
  const conGrupos = skin !== 'sotaval' && e.pestana !== 'cola';
  const grupos = useMemo(
    () => (conGrupos ? agrupar(indice, e.vista === 'generos' ? null : filtradas, e.vista) : []),
    [conGrupos, indice, filtradas, e.vista],
  );
  const gi = grupoIndice(grupos, e.grupoClave);
  const grupoElegido = grupos[gi] ?? null;
  const lista = useMemo(() => {
    if (conGrupos) return grupoElegido ? grupoElegido.pistas.slice(0, LIMITE_LISTA) : [];
    return filtradas.slice(0, LIMITE_LISTA).map((i) => indice.normalizadas[i]);
  }, [conGrupos, grupoElegido, filtradas, indice]);
  const listaActual = e.pestana === 'cola' ? estado.cola : lista;
  const seleccion = seleccionLimitar(e.seleccion, listaActual.length);
  const pistaElegida = listaActual[seleccion] ?? null;

  // The selection follows a list that got shorter.
  useEffect(() => {
    if (e.seleccion !== seleccion) cambiar({ seleccion });
  }, [e.seleccion, seleccion, cambiar]);

  // ---- hand-offs ----
  const refVivo = useRef({ e, seleccion, listaActual, pistaElegida, artistas, estado });
  refVivo.current = { e, seleccion, listaActual, pistaElegida, artistas, estado };

  // The view as the next key finds it. A selection moved since the last render is applied to the
  // drawn list here, so held arrows cost one render per frame, not per key; any other change not
  // drawn yet (another artist, tab or filter changes the list) is drawn first.
  const vivo = useCallback(() => {
    const pendiente = refE.current;
    let v = refVivo.current;
    if (v.e === pendiente) return v;
    if (!soloSeleccion(v.e, pendiente)) {
      flushSync(() => setE(pendiente));
      v = refVivo.current;
      if (v.e === pendiente) return v;
    }
    const seleccionViva = seleccionLimitar(pendiente.seleccion, v.listaActual.length);
    return { ...v, e: pendiente, seleccion: seleccionViva, pistaElegida: v.listaActual[seleccionViva] ?? null };
  }, []);

  const pedirTocar = useCallback(
    (p: Pista) => {
      if (refVivo.current.estado.preparando) return;
      cambiar({ solicitud: { pista: p, accion: 'tocar' } });
    },
    [cambiar],
  );
  const abrirConfirmacion = useCallback(
    (accion: AccionConfirmar, pista?: Pista | null) => {
      const v = vivo();
      const p = pista === undefined ? v.pistaElegida : pista;
      if (!p || v.estado.preparando) return;
      cambiar({ solicitud: { pista: p, accion } });
    },
    [cambiar, vivo],
  );
  const bloqueMover = useCallback(
    (paso: -1 | 1) => {
      const { e: actual, artistas: lista } = vivo();
      const claveActual = actual.artista === null ? null : textoClave(actual.artista);
      const nombre = bloqueSiguiente(lista, claveActual, actual.letra, paso);
      if (nombre !== null) cambiar({ artista: nombre, busqueda: '', seleccion: 0 });
    },
    [cambiar, vivo],
  );
  const abrirExplorador = useCallback((modo: ModoExplorador) => cambiar({ explorador: modo }), [cambiar]);
  const abrirBuscador = useCallback(() => cambiar({ buscadorAbierto: true }), [cambiar]);

  const navegar = useCallback(
    (accion: IdAccion) => {
      const v = vivo();
      // A dialog opened by an earlier key and not drawn yet: this key was meant for it.
      if (v.e.solicitud || v.e.explorador !== null || v.e.buscadorAbierto) return;
      const m = movimientoDe(accion, {
        seleccion: v.seleccion,
        filas: v.listaActual.length,
        hayElegida: v.pistaElegida !== null,
        preparando: v.estado.preparando,
      });
      if (!m) return;
      switch (m.tipo) {
        case 'seleccion':
          if (m.seleccion !== v.e.seleccion) cambiar({ seleccion: m.seleccion });
          return;
        case 'bloque':
          bloqueMover(m.paso);
          return;
        case 'confirmar':
          abrirConfirmacion(m.accion);
          return;
        case 'explorador':
          abrirExplorador(m.modo);
          return;
        case 'buscar':
          abrirBuscador();
          return;
        case 'cola':
          cambiar({ pestana: v.e.pestana === 'cola' ? 'todo' : 'cola', seleccion: 0 });
      }
    },
    [cambiar, vivo, bloqueMover, abrirConfirmacion, abrirExplorador, abrirBuscador],
  );

  const confirmar = useCallback((accion: AccionConfirmar) => {
    const s = refE.current.solicitud;
    cambiar({ solicitud: null });
    if (!s) return;
    const r = refRep.current;
    const { pista } = s;
    if (accion === 'vip') {
      mostrarAviso(
        r.encolarVip(pista) ? (
          <>
            Prioridad VIP: <Nombre texto={pista.titulo} /> será la siguiente.
          </>
        ) : (
          'La canción ya está sonando o está iniciando otra pista.'
        ),
      );
    } else if (accion === 'cola') {
      mostrarAviso(
        r.encolar(pista) ? (
          <>
            Añadida a la cola: <Nombre texto={pista.titulo} />
          </>
        ) : (
          'Esta canción ya está en la cola.'
        ),
      );
    } else {
      r.tocar(pista);
    }
  }, [cambiar, mostrarAviso]);

  const favoritoAlternar = useCallback(
    (p: Pista) => {
      if (p.origen !== 'servidor') {
        mostrarAviso('Los favoritos del servidor sólo aplican al catálogo en línea.');
        return;
      }
      ondalFavorito(p.ruta)
        .then((lista) => favoritosFijar(Array.isArray(lista) ? lista : []))
        .catch((err: unknown) => {
          mostrarAviso(falloParaInvitado(err));
          // The server may have changed the star: the stars show what it has.
          if (esDesenlaceDesconocido(err)) void favoritosReleer();
        });
    },
    [mostrarAviso],
  );

  const restablecer = useCallback(
    () => cambiar({ genero: null, artista: null, letra: null, busqueda: '', seleccion: 0, pestana: 'todo' }),
    [cambiar],
  );
  const verTodo = useCallback(
    () => cambiar({ genero: null, artista: null, letra: null, busqueda: '', seleccion: 0 }),
    [cambiar],
  );
  const gruposRef = useRef(grupos);
  gruposRef.current = grupos;
  const elegirGrupo = useCallback(
    (i: number) => {
      const g = gruposRef.current[i];
      if (g) cambiar({ grupoClave: g.clave, seleccion: 0 });
    },
    [cambiar],
  );

  // Search and explorer answers.
  const aplicarBusqueda = useCallback(
    (texto: string, pista?: Pista) => {
      let sel = 0;
      if (pista) {
        // Over the index's kept search keys: the rule itself over every track would hold the
        // window for a good part of a second on a large catalogue.
        const { normalizadas } = indice;
        const coinciden = crearBusqueda(normalizadas)(texto);
        let i = -1;
        for (let n = 0; n < normalizadas.length && i < 0; n++) if (normalizadas[n].id === pista.id) i = coinciden.lugar(n);
        sel = Math.max(0, i);
      }
      cambiar({
        busqueda: texto,
        genero: null,
        artista: null,
        letra: null,
        pestana: 'todo',
        seleccion: sel,
        buscadorAbierto: false,
      });
    },
    [indice, cambiar],
  );
  const cerrarExplorador = useCallback(() => cambiar({ explorador: null }), [cambiar]);
  const elegirArtista = useCallback(
    (nombre: string | null) =>
      cambiar({ artista: nombre, letra: null, busqueda: '', pestana: 'todo', seleccion: 0, explorador: null }),
    [cambiar],
  );
  const elegirGenero = useCallback(
    (nombre: string | null) =>
      cambiar({
        genero: nombre,
        artista: null,
        letra: null,
        busqueda: '',
        pestana: 'todo',
        seleccion: 0,
        explorador: null,
      }),
    [cambiar],
  );
  const elegirLetra = useCallback(
    (letra: string) =>
      cambiar({ letra, artista: null, busqueda: '', pestana: 'todo', seleccion: 0, explorador: null }),
    [cambiar],
  );

  // ---- preferences saved 700 ms after the last change ----
  useEffect(() => {
    if (!propio('brilloCantarel', brilloAjuste)) setBrillo(brilloAjuste);
  }, [brilloAjuste]);
  const difieren =
    brillo !== brilloAjuste ||
    estado.volumen !== ajustes.volumen ||
    estado.silenciado !== ajustes.silenciado ||
    estado.aleatorio !== ajustes.aleatorio ||
    estado.repetir !== repetirDe(ajustes.repetir);
  useEffect(() => {
    if (!difieren) return;
    const t = setTimeout(() => {
      const guardadas: PreferenciasGuardadas = {
        brilloCantarel: brillo,
        volumen: estado.volumen,
        silenciado: estado.silenciado,
        aleatorio: estado.aleatorio,
        repetir: estado.repetir,
      };
      // A save that failed never echoes: keep only the last few.
      for (const [clave, valor] of Object.entries(guardadas) as [keyof PreferenciasGuardadas, unknown][]) {
        ecos.current[clave] = [...(ecos.current[clave] ?? []).slice(-(MAX_ECOS - 1)), valor];
      }
      refProps.current.onGuardarPreferencias({ ...guardadas });
    }, ESPERA_PREFERENCIAS);
    return () => clearTimeout(t);
  }, [difieren, brillo, estado.volumen, estado.silenciado, estado.aleatorio, estado.repetir]);

  // ---- notices ----
  // The guest reads which song did not play and why, in words of the house.
  useEffect(() => {
    if (!estado.error) return;
    const motivo = falloParaInvitado(refRep.current.fallo);
    const titulo = refRep.current.estado.actual?.titulo;
    mostrarAviso(
      <>
        <strong className="kv-aviso-titulo">
          {titulo ? (
            <>
              No se reprodujo «<Nombre texto={titulo} />»
            </>
          ) : (
            'No se pudo reproducir'
          )}
        </strong>{' '}
        <span>{motivo}</span>
      </>,
      DURACION_AVISO_FALLO,
      true,
    );
  }, [estado.error, estado.errorSinVeredicto, mostrarAviso]);

  // ---- what the skins draw ----
  const tituloVista = e.artista ?? e.genero ?? 'TODA LA MÚSICA';
  const ctx: ContextoVista = {
    skin,
    ajustes,
    fuente,
    cargando: props.cargando,
    error: props.error,
    progreso: props.progreso,
    onRecargar: props.onRecargar,
    activa,
    base,
    medio,
    e,
    cambiar,
    rep,
    indice,
    categorias: props.categorias,
    generos: indice.generos,
    totalFiltradas: filtradas.length,
    grupos,
    grupoIndice: gi,
    grupoElegido,
    lista,
    listaActual,
    seleccion,
    pistaElegida,
    favoritos: favoritosSet,
    descargas,
    pedidosUrl,
    tituloVista,
    pedirTocar,
    abrirConfirmacion,
    bloqueMover,
    navegar,
    favoritoAlternar,
    abrirExplorador,
    abrirBuscador,
    elegirGrupo,
    verTodo,
  };

  const costo = (s: SolicitudReproduccion) =>
    s.pista.origen === 'servidor' && ajustes.cobrarCredito ? costoCredito(cuenta) : 0;
  // While another song plays, a play may go to the queue or next instead: the only way there on a
  // cabinet without the queue keys.
  const otrasAcciones = (s: SolicitudReproduccion): AccionConfirmar[] =>
    s.accion === 'tocar' && estado.sonando && estado.actual?.id !== s.pista.id ? ['cola', 'vip'] : [];

  return (
    <section
      id="pantalla-cantarel"
      className="kv"
      data-skin={skin}
      data-cola-total={estado.cola.length}
      data-seleccion={seleccion}
      data-artista={e.artista ?? ''}
      aria-label="Rockola"
      // Keys reach the jukebox wherever the focus is: a dialog that closes gives it back here,
      // not to the button that opened it.
      tabIndex={-1}
      {...{ [ATRIBUTO_BASE_ENFOQUE]: '' }}
    >
      <DegradadoFlechas />
      <MotorAudio alElemento={setMedio} />
      <div className="kv-marco" style={brillo < 100 ? { filter: `brightness(${brillo / 100})` } : undefined}>
        {skin === 'quelmar' ? (
          <BarraQuelmar v={ctx} brillo={brillo} onBrillo={setBrillo} />
        ) : (
          <CabeceraCantarel v={ctx} brillo={brillo} onBrillo={setBrillo} />
        )}
        <AvisoRecuperacion activa={activa} teclado={tecladoEfectivo(ajustes)} retomada={rep.retomada} />
        {props.avisoInicio?.(rep.retomada, estado.cola.length)}
        {mensaje && (
          <AvisoPantalla clase="kv-anuncio" icono="megaphone-fill">
            {mensaje}
          </AvisoPantalla>
        )}
        {skin === 'sotaval' && <CuerpoSotaval v={ctx} />}
        {skin === 'brindex' && <CuerpoBrindex v={ctx} />}
        {skin === 'quelmar' && <CuerpoQuelmar v={ctx} />}
        <PieCantarel v={ctx} />
      </div>

      <OperacionesCantarel
        ajustes={ajustes}
        activa={activa}
        pista={pistaElegida}
        rep={rep}
        sesion={sesion}
        onNavegar={navegar}
        onAviso={mostrarAviso}
        onRestablecer={restablecer}
      />
      <ColaServidor ajustes={ajustes} pistas={pistas} rep={rep} fuente={fuente} onAviso={avisoOperador} />
      <AnuncioPantalla activa={activa} teclado={tecladoEfectivo(ajustes)} />
      <PantallaReposo ajustes={ajustes} pista={estado.actual} sonando={estado.sonando} activa={activa} base={base} />

      {aviso && activa && (
        <AvisoRockola key={aviso.n} fallo={aviso.contenido.fallo} onCerrar={() => cerrarAviso(aviso.n)}>
          {aviso.contenido.texto}
        </AvisoRockola>
      )}
      {e.solicitud && (
        <ConfirmarReproduccion
          solicitud={e.solicitud}
          costo={costo(e.solicitud)}
          unidad={ajustes.precioUnidad}
          tarifas={cuenta.tarifasServidor}
          teclado={tecladoEfectivo(ajustes)}
          otras={otrasAcciones(e.solicitud)}
          onConfirmar={confirmar}
          onCancelar={() => cambiar({ solicitud: null })}
        />
      )}
      {e.buscadorAbierto && (
        <BuscadorMusica
          pistas={indice.normalizadas}
          valor={e.busqueda}
          ajustes={ajustes}
          base={base}
          onCerrar={() => cambiar({ buscadorAbierto: false })}
          onAplicar={aplicarBusqueda}
        />
      )}
      {e.explorador !== null && (
        <Explorador
          pistas={indice.normalizadas}
          ajustes={ajustes}
          base={base}
          modo={e.explorador}
          artistas={artistas}
          generos={indice.generos}
          artista={e.artista}
          genero={e.genero}
          letra={e.letra}
          onCerrar={cerrarExplorador}
          onArtista={elegirArtista}
          onGenero={elegirGenero}
          onLetra={elegirLetra}
        />
      )}
    </section>
  );
}
