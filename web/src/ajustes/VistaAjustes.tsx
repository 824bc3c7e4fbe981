import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as EventoTecla } from 'react';
import { AvisoAjustes, CajaBusqueda, EstadoGuardadoVista } from './componentes';
import { Icono } from '../comun/Icono';
import { FOCO_FONDO, porcentaje, type Centro, type PropsVistaAjustes, type UltimaExploracion, type Verificacion } from './centro';
import { sinBarrasFinales } from '../comun/servidorCuenta';
import { buscarSecciones, puedeDescargar, seccionesNavegacion, seccionPorId, type IdSeccion } from './secciones';
import { usarEdicion } from './usarEdicion';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { tecladoEfectivo } from '../teclado/teclas';
import { usarEntregaFoco, type DestinoFoco } from '../comun/usarEntregaFoco';
import type { Progreso } from '../puente/progreso';
import { carpetasRevisar } from '../puente/catalogo';
import type { CarpetaConProblema } from '../tipos/catalogo';
import { SeccionGeneral } from './SeccionGeneral';
import { SeccionCuenta } from './SeccionCuenta';
import { SeccionBiblioteca } from './SeccionBiblioteca';
import { SeccionReproduccion } from './SeccionReproduccion';
import { SeccionOperacion, TarjetaDescargasBloqueada } from './SeccionOperacion';
import { SeccionApariencia } from './SeccionApariencia';
import { SeccionSonido } from './SeccionSonido';
import { TarjetaSkins } from './TarjetaSkins';
import { TarjetaTeclas } from './TarjetaTeclas';
import { SeccionPantallas } from './SeccionPantallas';
import { TarjetaPublicidad } from './TarjetaPublicidad';
import { TarjetaTarifas } from './TarjetaTarifas';
import { TarjetaEquipo } from './TarjetaEquipo';
import { TarjetaActualizaciones } from './TarjetaActualizaciones';
import { TarjetaDescargas } from './TarjetaDescargas';
import './ajustes.css';

function capitalizar(texto: string): string {
  return texto ? texto[0].toUpperCase() + texto.slice(1) : texto;
}

// The operator's "Centro de control": 15 sections, search, and the save status of every change.
export function VistaAjustes(props: PropsVistaAjustes) {
  const { ajustes, onGuardar, onVolver } = props;
  const edicion = usarEdicion(ajustes, onGuardar);
  const { efectivo } = edicion;

  const [seccion, setSeccion] = useState<IdSeccion>('general');
  const [busqueda, setBusqueda] = useState('');

  // Account form: kept across sections so an unapplied address stays visible everywhere.
  const [direccion, setDireccion] = useState(ajustes.servidor);
  const [usuario, setUsuario] = useState('');
  const [clave, setClave] = useState('');
  const [token, setToken] = useState('');
  const [mostrarClave, setMostrarClave] = useState(false);
  const [metodoAcceso, setMetodoAcceso] = useState<'cuenta' | 'token'>('cuenta');
  const [verificacion, setVerificacion] = useState<Verificacion | null>(null);
  const [progreso, setProgreso] = useState<Progreso | null>(null);
  const [ultima, setUltima] = useState<UltimaExploracion | null>(null);
  const [faltantes, setFaltantes] = useState<CarpetaConProblema[]>([]);

  useEffect(() => setDireccion(ajustes.servidor), [ajustes.servidor]);
  useEffect(() => setVerificacion(null), [ajustes.servidor, ajustes.token]);

  // Volume: the slider shows its own value until it is let go.
  const [volumenMostrado, setVolumenMostrado] = useState(() => porcentaje(ajustes.volumen));
  const volumenPendiente = useRef<number | null>(null);
  const [hayVolumenPendiente, setHayVolumenPendiente] = useState(false);
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;
  const refGuardarRaiz = useRef(onGuardar);
  refGuardarRaiz.current = onGuardar;

  useEffect(() => {
    if (volumenPendiente.current == null) setVolumenMostrado(porcentaje(ajustes.volumen));
  }, [ajustes.volumen]);

  const moverVolumen = useCallback((valor: number) => {
    volumenPendiente.current = valor;
    setHayVolumenPendiente(true);
    setVolumenMostrado(valor);
  }, []);

  const { guardarParcial, montada } = edicion;

  // The scan says nothing of a folder it cannot walk (an unplugged USB disk): ask which.
  // A failed look leaves the list as it was.
  const revisarCarpetas = useCallback(async () => {
    const lista = await carpetasRevisar();
    if (montada()) setFaltantes(lista);
    return lista;
  }, [montada]);
  const claveCarpetas = (ajustes.carpetas ?? []).join('\u0000');
  useEffect(() => {
    revisarCarpetas().catch(() => {});
  }, [claveCarpetas, revisarCarpetas]);

  const confirmarVolumen = useCallback(() => {
    const valor = volumenPendiente.current;
    if (valor == null) return;
    volumenPendiente.current = null;
    setHayVolumenPendiente(false);
    guardarParcial({ volumen: valor / 100 }).catch(() => {
      if (montada() && volumenPendiente.current == null) setVolumenMostrado(porcentaje(refAjustes.current.volumen));
    });
  }, [guardarParcial, montada]);

  const fijarVolumen = useCallback((valor?: number) => {
    volumenPendiente.current = null;
    setHayVolumenPendiente(false);
    setVolumenMostrado(valor ?? porcentaje(refAjustes.current.volumen));
  }, []);

  // A slider value not yet let go is still saved when the screen closes.
  useEffect(
    () => () => {
      const valor = volumenPendiente.current;
      if (valor != null) refGuardarRaiz.current({ volumen: valor / 100 }).catch(() => {});
    },
    [],
  );

  const vinculada = (efectivo.token ?? '').trim() !== '';
  const fuenteLocal = efectivo.fuente === 'local';
  const direccionCambiada = sinBarrasFinales(direccion.trim()) !== sinBarrasFinales(ajustes.servidor ?? '');
  const nombreMostrado = vinculada ? efectivo.nombre || efectivo.usuario || 'Dispositivo vinculado' : 'Sin cuenta vinculada';

  const buscando = busqueda !== '';
  const contenido = useRef<HTMLDivElement>(null);
  const refTitulo = useRef<HTMLHeadingElement>(null);
  const refNav = useRef<HTMLElement>(null);
  // Opened with M, the screen answers the keys at once: the focus starts on the first entry of
  // the section menu (never a text field, where a key would be typed), as other screens start on
  // their first control.
  useLayoutEffect(() => {
    refNav.current?.querySelector('button')?.focus();
  }, []);
  useLayoutEffect(() => {
    contenido.current?.scrollTo?.({ top: 0 });
    // On narrow windows the navigation is a scrolling row: keep the current section in sight.
    refNav.current?.querySelector<HTMLElement>(`[data-seccion="${seccion}"]`)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [seccion]);

  // The content is built anew for each section and for the search, and the control pressed to
  // get there (a shortcut, a result, "Ver todos los ajustes") goes with the old one: the new
  // section's heading takes the focus, or the control its button names (a chosen skin tile).
  const titulo: DestinoFoco = () => refTitulo.current;
  const entregarContenido = usarEntregaFoco(buscando ? '(busqueda)' : seccion, titulo);
  const irA = useCallback(
    (id: IdSeccion, foco?: string) => {
      if (foco) entregarContenido(() => contenido.current?.querySelector<HTMLElement>(foco) ?? refTitulo.current);
      setSeccion(id);
      setBusqueda('');
    },
    [entregarContenido],
  );

  // A notice belongs to the control that had the focus when it came (the action's own button,
  // which keeps it while the action runs); closing it gives that control the focus back, or the
  // section's heading when it is gone.
  const origenAviso = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!edicion.aviso) return;
    const a = document.activeElement;
    if (a instanceof HTMLElement && a.closest('.aj-aviso')) return;
    origenAviso.current = a instanceof HTMLElement && a !== document.body ? a : null;
  }, [edicion.aviso]);
  const entregarAviso = usarEntregaFoco(edicion.aviso);
  const cerrarAviso = () => {
    entregarAviso(() => {
      const d = origenAviso.current;
      return d?.isConnected && !d.closest('[hidden]') ? d : refTitulo.current;
    });
    edicion.fijarAviso(null);
  };

  const c: Centro = {
    ...edicion,
    raiz: props,
    guardados: ajustes,
    irA,
    vinculada,
    fuenteLocal,
    nombreMostrado,
    direccionCambiada,
    cuenta: {
      direccion, setDireccion, usuario, setUsuario, clave, setClave, token, setToken,
      mostrarClave, setMostrarClave, metodoAcceso, setMetodoAcceso, verificacion, setVerificacion,
    },
    biblioteca: { progreso, setProgreso, ultima, setUltima, faltantes, revisarCarpetas },
    volumen: {
      mostrado: volumenMostrado,
      pendiente: hayVolumenPendiente,
      mover: moverVolumen,
      confirmar: confirmarVolumen,
      fijar: fijarVolumen,
    },
  };

  // The arrows go through the sections in order, and a cabinet's accept key opens one.
  const teclaMenu = (e: EventoTecla<HTMLElement>) => {
    teclaEnDialogo(e.nativeEvent, e.currentTarget, tecladoEfectivo(ajustes), 'orden');
  };

  const teclaBusqueda = (e: EventoTecla<HTMLInputElement>) => {
    // With text, Escape clears it and the screen stays; empty, it reaches the root and closes.
    if (e.key === 'Escape' && busqueda !== '') {
      e.preventDefault();
      e.stopPropagation();
      setBusqueda('');
    }
  };

  const actual = seccionPorId(seccion);
  const navegacion = seccionesNavegacion(ajustes.rol);
  const resultados = buscando ? buscarSecciones(busqueda) : [];
  const inicialCuenta = ((efectivo.nombre || efectivo.usuario || 'N').trim()[0] ?? 'N').toUpperCase();

  return (
    <main id="vista-ajustes" className="aj" aria-labelledby="aj-titulo-producto">
      <aside className="aj-sidebar">
        <div className="aj-identidad">
          <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
          <div className="aj-identidad-textos">
            <span className="aj-producto">RUKCANTAREL</span>
            <h1 id="aj-titulo-producto">Centro de control</h1>
          </div>
        </div>
        <CajaBusqueda
          clase="aj-busqueda"
          id="aj-buscar"
          etiqueta="Buscar un ajuste"
          placeholder="Buscar un ajuste…"
          valor={busqueda}
          onChange={setBusqueda}
          onKeyDown={teclaBusqueda}
        >
          <kbd aria-hidden="true">⌕</kbd>
        </CajaBusqueda>
        <span className="aj-etiqueta-nav">CONFIGURACIÓN</span>
        <nav className="aj-nav" aria-label="Secciones de ajustes" ref={refNav} onKeyDown={teclaMenu}>
          {navegacion.map((s) => {
            const activa = !buscando && s.id === seccion;
            return (
              <button
                key={s.id}
                type="button"
                id={`aj-nav-${s.id}`}
                data-seccion={s.id}
                className={activa ? 'activo' : undefined}
                aria-current={activa ? 'page' : undefined}
                onClick={() => irA(s.id)}
              >
                <Icono nombre={s.icono} />
                <span>{s.nombre}</span>
                <Icono nombre="chevron-right" clase="aj-chevron" />
              </button>
            );
          })}
        </nav>
        <div className="aj-sidebar-pie">
          <span className="aj-insignia">{inicialCuenta}</span>
          <div>
            <strong>{nombreMostrado}</strong>
            <small>{vinculada ? (efectivo.rol ? capitalizar(efectivo.rol) : 'Cuenta Ondal') : 'Equipo local'}</small>
          </div>
        </div>
      </aside>

      <div className="aj-principal">
        <header className="aj-cabecera">
          <span className="aj-cabecera-titulo">
            <Icono nombre="gear-wide-connected" /> Ajustes del equipo
          </span>
          <button type="button" className="aj-btn aj-btn-volver" id="aj-volver" onClick={onVolver}>
            Volver a la cantarel <Icono nombre="arrow-right" /> <kbd>Esc</kbd>
          </button>
        </header>

        <div className="aj-contenido" ref={contenido} key={buscando ? '(busqueda)' : seccion} data-seccion={buscando ? 'busqueda' : seccion}>
          <div className="aj-bloque">
            <div className="aj-titulo-fila">
              <div>
                <span className="aj-ceja">TU CANTAREL, A TU MANERA</span>
                <h2 className="aj-titulo" id="aj-titulo" tabIndex={-1} ref={refTitulo}>
                  {buscando ? 'Buscar ajustes' : actual.nombre}
                </h2>
                <p className="aj-subtitulo">{buscando ? `Resultados para “${busqueda}”` : actual.descripcion}</p>
              </div>
              <EstadoGuardadoVista
                estado={edicion.estadoGuardado}
                direccionCambiada={direccionCambiada}
                volumenPendiente={hayVolumenPendiente}
              />
            </div>
            {edicion.aviso && <AvisoAjustes aviso={edicion.aviso} onCerrar={cerrarAviso} id="aj-aviso" />}
            {buscando ? <ResultadosBusqueda resultados={resultados} irA={irA} limpiar={() => setBusqueda('')} /> : <Seccion id={seccion} c={c} />}
          </div>
        </div>

        <footer className="aj-pie">
          <span>
            RukCantarel <b>1.0</b> · Aplicación de escritorio
          </span>
          <span>
            Acceso del operador <kbd>M</kbd>
          </span>
        </footer>
      </div>
    </main>
  );
}

function ResultadosBusqueda({
  resultados, irA, limpiar,
}: {
  resultados: ReturnType<typeof buscarSecciones>;
  irA: (id: IdSeccion) => void;
  limpiar: () => void;
}) {
  if (resultados.length === 0) {
    return (
      <div className="aj-vacio aj-sin-resultados">
        <Icono nombre="search" />
        <strong>No encontramos ese ajuste</strong>
        <p>Prueba con “volumen”, “carpetas”, “pantalla” o “cuenta”.</p>
        <button type="button" className="aj-btn" onClick={limpiar}>
          Ver todos los ajustes
        </button>
      </div>
    );
  }
  return (
    <div className="aj-resultados">
      {resultados.map((s) => (
        <button key={s.id} type="button" className="aj-eleccion aj-resultado" data-seccion={s.id} onClick={() => irA(s.id)}>
          <span className="aj-icono-caja aj-resultado-icono">
            <Icono nombre={s.icono} />
          </span>
          <span className="aj-textos">
            <strong>{s.nombre}</strong>
            <small>{s.descripcion}</small>
          </span>
          <Icono nombre="arrow-right" />
        </button>
      ))}
    </div>
  );
}

function Seccion({ id, c }: { id: IdSeccion; c: Centro }) {
  switch (id) {
    case 'general':
      return <SeccionGeneral c={c} />;
    case 'cuenta':
      return <SeccionCuenta c={c} />;
    case 'biblioteca':
      return <SeccionBiblioteca c={c} />;
    case 'reproduccion':
      return <SeccionReproduccion c={c} />;
    case 'operacion':
      return <SeccionOperacion c={c} />;
    case 'descargas':
      return puedeDescargar(c.efectivo.rol) ? <TarjetaDescargas pistas={c.raiz.pistas} /> : <TarjetaDescargasBloqueada />;
    case 'apariencia':
      return <SeccionApariencia c={c} />;
    case 'skins':
      return <TarjetaSkins ajustes={c.efectivo} onGuardar={c.guardarParcial} onFondo={() => c.irA('apariencia', FOCO_FONDO)} />;
    case 'teclas':
      return <TarjetaTeclas ajustes={c.efectivo} onGuardar={c.guardarParcial} />;
    case 'publicidad':
      return <TarjetaPublicidad ajustes={c.efectivo} onGuardar={c.guardarParcial} />;
    case 'actualizaciones':
      return <TarjetaActualizaciones {...c.raiz.estadoVersion} />;
    case 'sonido':
      return <SeccionSonido />;
    case 'pantallas':
      return <SeccionPantallas ajustes={c.efectivo} onGuardar={c.guardarParcial} />;
    case 'tarifas':
      return <TarjetaTarifas ajustes={c.efectivo} />;
    case 'equipo':
      return <TarjetaEquipo ajustes={c.efectivo} onGuardar={c.guardarParcial} />;
  }
}
