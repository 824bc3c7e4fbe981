import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Ajustes, AjustesParciales, ArchivoApartado } from '../tipos/ajustes';
import type { VueltaPrograma } from '../tipos/sistema';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { AlmacenAjustes } from '../ajustes/almacenAjustes';
import { parcialDeConfigRemota } from '../ajustes/configRemota';
import { EVENTO_CONFIG_REMOTA, eventoEscuchar } from '../comun/eventos';
import { VistaAjustes } from '../ajustes/VistaAjustes';
import { ajustesLeer, archivosApartados } from '../puente/ajustes';
import { ondalEntrar } from '../puente/cuenta';
import { vueltaLeer } from '../puente/sistema';
import { AvisoArchivosApartados } from '../ajustes/archivosApartados';
import { textoDeError } from '../comun/errores';
import { AvisoPantalla } from '../comun/AvisoPantalla';
import { baseLocalObtener } from '../reproductor/medios';
import { sesionLeer, sesionPorRetomar } from '../reproductor/sesionGuardada';
import { pantallaAbrir } from '../pantalla/ventanaPantalla';
import { recuperacionPagina } from '../shell';
import { progresoInicial, usarCatalogo } from '../catalogo/usarCatalogo';
import { VistaCantarel } from '../cantarel/VistaCantarel';
import { PantallaEntrar } from '../sesion/PantallaEntrar';
import { PantallaBloqueo } from '../equipo/PantallaBloqueo';
import { usarEquipo } from '../equipo/usarEquipo';
import { PanelBar } from '../bar/PanelBar';
import { CentroVideollamadas } from '../videollamada/CentroVideollamadas';
import { DialogoActualizacion } from '../actualizaciones/DialogoActualizacion';
import { usarActualizacion } from '../actualizaciones/usarActualizacion';
import { DialogoPermisos } from '../sistema/DialogoPermisos';
import { creditosFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import { usarSondeosCuenta } from '../cuenta/sondeosCuenta';
import { tecladoEfectivo } from '../teclado/teclas';
import { usarSenalMonedero } from '../cobro/senalMonedero';
import { saldoReleerTrasDesorden } from '../cuenta/relecturas';
import { AvisoMonedaEncargado } from './AvisoMonedaEncargado';
import { PantallaCarga } from './PantallaCarga';
import { usarTeclasGlobales, type PantallaMostrada, type Vista } from './usarTeclasGlobales';
import { usarApariencia } from './usarApariencia';

const ERROR_RECARGA = 'No se pudo actualizar el catálogo. Revisa la fuente y la conexión.';

export function VistaRaiz() {
  const [iniciando, setIniciando] = useState(true);
  const [errorInicio, setErrorInicio] = useState<string | null>(null);
  const [vista, setVista] = useState<Vista>('cantarel');
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [avisoGuardado, setAvisoGuardado] = useState<string | null>(null);
  // Damaged files the back end kept aside at start: told on the first screen until closed,
  // and in the settings screen's summary for the whole run. With them, in the same notice, that
  // the program came back by itself from a fault.
  const [apartados, setApartados] = useState<ArchivoApartado[]>([]);
  const [vuelta, setVuelta] = useState<VueltaPrograma | null>(null);
  const [apartadosVistos, setApartadosVistos] = useState(false);
  const cerrarApartados = useCallback(() => setApartadosVistos(true), []);

  const refAjustes = useRef<Ajustes | null>(null);
  refAjustes.current = ajustes;

  const almacen = useMemo(
    () => new AlmacenAjustes(ajustesPredeterminados(), { publicar: setAjustes, aviso: setAvisoGuardado }),
    [],
  );
  const guardarAjustes = useCallback((p: AjustesParciales) => almacen.guardar(p), [almacen]);

  const terminarInicio = useCallback(() => setIniciando(false), []);
  const releerCuenta = useCallback(() => {
    almacen.releerCuenta().catch(() => {});
  }, [almacen]);
  const cat = usarCatalogo(refAjustes, terminarInicio, releerCuenta);
  const { cargarCatalogo, setProgreso } = cat;

  const dispositivo = usarEquipo(ajustes);
  const estadoVersion = usarActualizacion(ajustes !== null);

  // ---- start ----
  // The program says why it came back to the first page only: a retry of the start keeps the
  // answer.
  const vueltaPedida = useRef<Promise<VueltaPrograma | null> | null>(null);
  const pantallaReabierta = useRef(false);
  const iniciar = useCallback(async () => {
    setErrorInicio(null);
    setIniciando(true);
    setProgreso(progresoInicial('Leyendo tus ajustes'));
    try {
      vueltaPedida.current ??= vueltaLeer().catch(() => null);
      const [leidos, lista, vino, sesion] = await Promise.all([
        ajustesLeer(),
        archivosApartados().catch(() => []),
        vueltaPedida.current,
        sesionLeer(),
      ]);
      // A page that comes back (a lost one, or the first after a fall) plays on where the
      // player was; one of a start of the program's own begins empty.
      sesionPorRetomar(vino || recuperacionPagina() ? sesion : null);
      almacen.reemplazar(leidos);
      setApartados(lista);
      setVuelta(vino);
      setProgreso(progresoInicial('Preparando el reproductor'));
      await baseLocalObtener();
      setAjustes(almacen.actual);
      // The external screen that was open when the program fell opens again where it was.
      const monitor = almacen.actual.pantallaExterna;
      if (vino?.pantalla && monitor && !pantallaReabierta.current) {
        pantallaReabierta.current = true;
        pantallaAbrir(monitor).catch((e: unknown) => console.error('no se pudo abrir otra vez la pantalla externa', e));
      }
    } catch (e) {
      setErrorInicio(textoDeError(e));
    }
  }, [almacen, setProgreso]);

  const arrancado = useRef(false);
  useEffect(() => {
    if (arrancado.current) return;
    arrancado.current = true;
    void iniciar();
  }, [iniciar]);

  // ---- catalogue loads follow the source, the account and the folders ----
  const claveCatalogo = ajustes
    ? [ajustes.fuente, ajustes.token, ajustes.servidor, (ajustes.carpetas ?? []).join('|')].join('\u0000')
    : null;
  useEffect(() => {
    if (claveCatalogo !== null) void cargarCatalogo(false);
  }, [claveCatalogo, cargarCatalogo]);

  usarSondeosCuenta(ajustes);

  // A lifted block reloads the catalogue.
  const baneado = dispositivo.equipo?.baneado === true;
  const baneadoPrevio = useRef(baneado);
  useEffect(() => {
    if (baneadoPrevio.current && !baneado && refAjustes.current) void cargarCatalogo(false);
    baneadoPrevio.current = baneado;
  }, [baneado, cargarCatalogo]);

  // ---- remote configuration ----
  useEffect(() => {
    return eventoEscuchar(EVENTO_CONFIG_REMOTA, (config) => {
      const parcial = parcialDeConfigRemota(config, almacen.actual);
      if (parcial) guardarAjustes(parcial).catch(() => {});
    });
  }, [almacen, guardarAjustes]);

  usarApariencia(ajustes);
  const fuente = ajustes?.fuente === 'local' ? 'local' : 'servidor';
  const conEntrar = fuente === 'servidor' && !ajustes?.token && vista === 'cantarel';
  // The screen the render below shows, in the same order.
  const mostrada: PantallaMostrada = baneado
    ? 'bloqueo'
    : !ajustes
      ? 'carga'
      : conEntrar
        ? 'entrar'
        : iniciando && vista === 'cantarel'
          ? 'carga'
          : vista;
  usarTeclasGlobales(mostrada, setVista, ajustes);

  // The coins the window keeps count on every screen but the loading and blocked ones, where they
  // wait; without an account (the login screen) each is told not to count. The jukebox shows
  // their notices itself; the operator's screens lay one over them.
  const cuentaMonedas = mostrada !== 'carga' && mostrada !== 'bloqueo';
  usarSenalMonedero(cuentaMonedas, {
    token: () => refAjustes.current?.token ?? '',
    cuenta: () => ({ servidor: refAjustes.current?.servidor ?? '', usuario: refAjustes.current?.usuario ?? '' }),
    unidad: () => refAjustes.current?.precioUnidad,
  });
  const avisoMonedaEncima = cuentaMonedas && mostrada !== 'cantarel';
  // Two credit operations answered out of the order they were sent: the balance is read again.
  useEffect(() => saldoReleerTrasDesorden(() => refAjustes.current?.token ?? ''), []);

  // ---- login screen operations ----
  const entrar = useCallback(
    async (servidor: string, usuario: string, clave: string) => {
      if (servidor !== almacen.actual.servidor) {
        await guardarAjustes({ servidor, token: '', usuario: '', nombre: '', rol: '' });
      }
      const turno = turnoSaldo('lectura');
      const r = await ondalEntrar(usuario, clave);
      const perfil = r?.perfil ?? {};
      await guardarAjustes({
        servidor,
        token: r.token,
        usuario: typeof perfil.usuario === 'string' ? perfil.usuario : usuario,
        nombre: typeof perfil.nombre === 'string' ? perfil.nombre : '',
        rol: typeof perfil.rol === 'string' ? perfil.rol : '',
        fuente: 'servidor',
      });
      if (typeof perfil.creditos === 'number') creditosFijar(perfil.creditos, turno);
    },
    [almacen, guardarAjustes],
  );
  const usarLocal = useCallback(() => {
    guardarAjustes({ fuente: 'local' }).catch(() => {});
  }, [guardarAjustes]);

  const recargarDesdeAjustes = useCallback(async () => {
    if ((await cargarCatalogo(false)) !== true) throw ERROR_RECARGA;
  }, [cargarCatalogo]);

  // ---- render: the first case that applies ----
  if (baneado && dispositivo.equipo) {
    return (
      <PantallaBloqueo
        equipo={dispositivo.equipo}
        onRevisar={dispositivo.actualizar}
        error={dispositivo.error}
        teclado={tecladoEfectivo(ajustes)}
        skin={ajustes?.skin}
      />
    );
  }
  if (!ajustes) {
    return <PantallaCarga progreso={cat.progreso} error={errorInicio} onReintentar={() => void iniciar()} />;
  }
  const conAvisoInicio = (apartados.length > 0 || vuelta !== null) && !apartadosVistos;
  if (conEntrar) {
    return (
      <>
        <PantallaEntrar servidor={ajustes.servidor} onEntrar={entrar} onLocal={usarLocal} />
        {conAvisoInicio && (
          <AvisoArchivosApartados
            lista={apartados}
            vuelta={vuelta}
            teclado={tecladoEfectivo(ajustes)}
            onCerrar={cerrarApartados}
          />
        )}
        <AvisoMonedaEncargado activo={avisoMonedaEncima} />
      </>
    );
  }

  // The offline notice takes a strip of its own above the jukebox: laid over it, it hid the bar's
  // name or the tabs of a skin.
  const sinInternet = cat.sinConexion && vista === 'cantarel' && !iniciando;
  return (
    <div className={sinInternet ? 'app app-sin-internet' : 'app'} id="app">
      <div className="cantarel-base" hidden={vista !== 'cantarel'}>
        {!iniciando && (
          <VistaCantarel
            ajustes={ajustes}
            pistas={cat.pistas}
            categorias={cat.categorias}
            cargando={cat.cargando}
            error={cat.errorCatalogo}
            fuente={fuente}
            progreso={cat.progreso}
            onGuardarPreferencias={(p) => {
              guardarAjustes(p).catch(() => {});
            }}
            onRecargar={() => void cargarCatalogo(true)}
            activa={vista === 'cantarel'}
            avisoInicio={
              conAvisoInicio
                ? (retomada, enCola) => (
                    <AvisoArchivosApartados
                      lista={apartados}
                      vuelta={vuelta}
                      retomada={retomada}
                      enCola={enCola}
                      teclado={tecladoEfectivo(ajustes)}
                      enRockola
                      onCerrar={cerrarApartados}
                    />
                  )
                : undefined
            }
          />
        )}
      </div>
      {iniciando && vista === 'cantarel' && <PantallaCarga progreso={cat.progreso} />}
      {sinInternet && (
        <AvisoPantalla clase="kv-sin-internet" icono="wifi-off">
          Sin internet: usando tu catálogo guardado y las canciones ya descargadas.
          <button type="button" onClick={() => void cargarCatalogo(false)}>
            Reintentar
          </button>
        </AvisoPantalla>
      )}
      {vista === 'ajustes' && (
        <VistaAjustes
          ajustes={ajustes}
          pistas={cat.pistas}
          onGuardar={guardarAjustes}
          onVolver={() => setVista('cantarel')}
          onAbrirBar={() => setVista('bar')}
          estadoVersion={estadoVersion}
          catalogo={{
            pistas: cat.pistas.length,
            categorias: cat.categorias.length,
            cargando: cat.cargando,
            error: cat.errorCatalogo === null ? null : textoDeError(cat.errorCatalogo),
          }}
          onRecargar={recargarDesdeAjustes}
          apartados={apartados}
        />
      )}
      {vista === 'bar' && <PanelBar onVolver={() => setVista('ajustes')} ajustes={ajustes} />}
      <AvisoMonedaEncargado activo={avisoMonedaEncima} />
      <CentroVideollamadas teclado={tecladoEfectivo(ajustes)} />
      <DialogoActualizacion
        estado={estadoVersion}
        skin={ajustes.skin || 'sotaval'}
        teclado={tecladoEfectivo(ajustes)}
      />
      <DialogoPermisos ajustes={ajustes} onGuardar={guardarAjustes} />
      {avisoGuardado && vista === 'cantarel' && (
        <AvisoPantalla clase="kv-toast" rol="alert" onCerrar={() => setAvisoGuardado(null)}>
          {avisoGuardado}
        </AvisoPantalla>
      )}
    </div>
  );
}
