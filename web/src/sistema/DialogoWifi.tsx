import { useEffect, useRef, useState, type FormEvent } from 'react';
import { wifiAjustesSistema, wifiOperacion } from '../puente/sistema';
import { falloParaInvitado } from '../comun/errores';
import { usarDialogo } from '../comun/usarDialogo';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { Teclado } from '../tipos/ajustes';
import type { EstadoWifi, Red } from '../tipos/sistema';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { TecladoClave } from './TecladoClave';
import '../comun/dialogo.css';
import './wifi.css';

// The title-bar Wi-Fi button and its dialog: the adapter's state, the networks it hears,
// joining one (the key lives only here and in the one request that carries it) and the
// desktop's own network settings. Each placement keeps its own state while it stays mounted.

export const CLAVE_MAXIMA = 256;

type Accion = 'wifi' | 'activar' | 'conectar' | 'autorizar' | 'permisos_app' | 'ubicacion_ajustes';

export function iconoSenal(senal: number): string {
  if (senal < 35) return 'bi-wifi-1';
  if (senal < 65) return 'bi-wifi-2';
  return 'bi-wifi';
}

function tituloEstado(estado: EstadoWifi): string {
  if (estado.permiso === false) return 'Se necesita permiso para detectar redes';
  if (estado.ssid) return estado.ssid;
  return estado.activo === false ? 'Wi-Fi desactivado' : 'Sin conexión Wi-Fi';
}

// `skin`: the skin whose colours the dialog wears (the jukebox's, or the settings' one over the
// blocked screen).
export function DialogoWifi({ teclado, skin }: { teclado: Teclado; skin?: string }) {
  const [abierto, setAbierto] = useState(false);
  const [estado, setEstado] = useState<EstadoWifi | null>(null);
  // One request at a time; its button says it is busy, and every button keeps its place and
  // the focus meanwhile, taking no press (comun/ocupado.ts).
  const { enCurso, correr, ocupada } = usarUnaTarea<Accion>();
  const ocupado = enCurso !== '';
  const [error, setError] = useState('');
  const [exito, setExito] = useState('');
  const [elegida, setElegida] = useState<Red | null>(null);
  const [clave, setClave] = useState('');
  const [mostrarClave, setMostrarClave] = useState(false);

  const pedir = (accion: Accion) =>
    correr(accion, async () => {
      setError('');
      setExito('');
      const red = accion === 'conectar' ? elegida : null;
      try {
        const r = await wifiOperacion(accion, red ? { ssid: red.ssid, bssid: red.bssid, clave } : undefined);
        if (red) {
          setExito(r.conectado ? `Conectado a ${red.ssid}` : (r.mensaje ?? `Solicitud de conexión enviada a ${red.ssid}`));
          setClave('');
          setElegida(null);
          try {
            setEstado(await wifiOperacion('wifi'));
          } catch (e) {
            setError(falloParaInvitado(e));
          }
        } else {
          setEstado(r);
        }
      } catch (e) {
        // A failed join keeps the pick and the key, to correct and send again.
        setError(falloParaInvitado(e));
      }
    });

  const cerrar = () => {
    if (ocupada()) return;
    setAbierto(false);
    setClave('');
  };
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, cerrar, {
    // The on-screen keys are a grid: there the arrows go to the nearest key.
    alTeclear: (e, panel) => {
      const enTeclas = e.target instanceof Element && e.target.closest('.wifi-teclado') !== null;
      teclaEnDialogo(e, panel, teclado, enTeclas ? 'cercano' : 'orden');
    },
  });

  const refPedir = useRef(pedir);
  refPedir.current = pedir;
  // One list per opening, and again when the page comes back into view while idle.
  useEffect(() => {
    if (!abierto) return;
    void refPedir.current('wifi');
    const alVolver = () => {
      if (document.visibilityState === 'visible') void refPedir.current('wifi');
    };
    document.addEventListener('visibilitychange', alVolver);
    return () => document.removeEventListener('visibilitychange', alVolver);
  }, [abierto]);

  const abrir = () => {
    setElegida(null);
    setClave('');
    setAbierto(true);
  };

  const elegir = (red: Red) => {
    setElegida(red);
    setClave('');
    setExito('');
  };

  const enviar = (e: FormEvent) => {
    e.preventDefault();
    if (!elegida || elegida.empresarial || (elegida.protegida && clave === '')) return;
    void pedir('conectar');
  };

  const ajustesSistema = () => {
    wifiAjustesSistema().catch((e: unknown) => setError(falloParaInvitado(e)));
  };

  return (
    <>
      <button
        type="button"
        className="kv-wifi wifi-boton"
        aria-label="Redes Wi-Fi del dispositivo"
        title="Redes Wi-Fi"
        onClick={abrir}
      >
        <i className="bi bi-wifi" aria-hidden="true" />
      </button>
      {abierto && (
        <div className="rk-capa wifi-capa" data-skin={skin} {...propsFondo}>
          <div
            ref={refPanel}
            className="rk-dialogo wifi-modal"
            role="dialog"
            aria-modal="true"
            aria-labelledby="wifi-titulo"
            tabIndex={-1}
          >
            <header className="rk-dialogo-cabecera">
              <div>
                <span className="rk-dialogo-ceja">CONECTIVIDAD DEL EQUIPO</span>
                <h2 id="wifi-titulo">
                  <i className="bi bi-wifi" aria-hidden="true" /> Wi-Fi
                </h2>
              </div>
              <button type="button" className="rk-dialogo-cerrar" aria-label="Cerrar redes Wi-Fi" {...propsOcupado(ocupado)} onClick={cerrar}>
                <i className="bi bi-x-lg" aria-hidden="true" />
              </button>
            </header>

            {estado && (
              <div className="wifi-estado">
                <span className={estado.ssid ? 'wifi-punto conectado' : 'wifi-punto'} aria-hidden="true" />
                <div>
                  <strong>{tituloEstado(estado)}</strong>
                  <small>{estado.interfaz ? `Adaptador ${estado.interfaz}` : 'Redes de este dispositivo'}</small>
                </div>
              </div>
            )}

            {estado?.permiso === false && (
              <div className="wifi-aviso">
                {estado.permisoTexto && <p>{estado.permisoTexto}</p>}
                <div className="wifi-acciones">
                  <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado, enCurso === 'autorizar')} onClick={() => void pedir('autorizar')}>
                    Permitir acceso
                  </button>
                  <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado, enCurso === 'permisos_app')} onClick={() => void pedir('permisos_app')}>
                    Permisos de la app
                  </button>
                </div>
              </div>
            )}
            {estado?.localizacion === false && (
              <div className="wifi-aviso">
                <p>Activa la ubicación del sistema para detectar redes cercanas.</p>
                <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado, enCurso === 'ubicacion_ajustes')} onClick={() => void pedir('ubicacion_ajustes')}>
                  Activar ubicación
                </button>
              </div>
            )}

            {estado?.activo === false && (
              <button type="button" className="rk-dialogo-btn primario" {...propsOcupado(ocupado, enCurso === 'activar')} onClick={() => void pedir('activar')}>
                Activar Wi-Fi
              </button>
            )}

            {estado && estado.redes.length > 0 && (
              <ul className="wifi-lista" aria-label="Redes disponibles">
                {estado.redes.map((red, i) => (
                  <li key={`${red.bssid}-${i}`}>
                    <button
                      type="button"
                      className={elegida?.ssid === red.ssid ? 'wifi-red elegida' : 'wifi-red'}
                      disabled={red.actual}
                      {...propsOcupado(ocupado)}
                      onClick={() => elegir(red)}
                    >
                      <i className={`bi ${iconoSenal(red.senal)}`} aria-hidden="true" />
                      <span className="wifi-red-texto">
                        <strong>{red.ssid}</strong>
                        <small>
                          {red.actual ? 'Conectada' : red.seguridad} · {red.senal}%
                        </small>
                      </span>
                      <i
                        className={`bi ${red.actual ? 'bi-check-circle-fill' : red.protegida ? 'bi-lock-fill' : 'bi-unlock'}`}
                        aria-hidden="true"
                      />
                    </button>
                  </li>
                ))}
              </ul>
            )}

            {elegida && (
              <form className="wifi-formulario" onSubmit={enviar}>
                <h3>Conectar a {elegida.ssid}</h3>
                {elegida.empresarial ? (
                  <p>Configura esta red empresarial desde los ajustes del sistema.</p>
                ) : (
                  <>
                    {elegida.protegida ? (
                      <>
                      <label className="wifi-clave">
                        <span>Contraseña de la red</span>
                        <span className="wifi-clave-campo">
                          <input
                            type={mostrarClave ? 'text' : 'password'}
                            aria-label="Contraseña de la red Wi-Fi"
                            autoComplete="off"
                            autoFocus
                            maxLength={CLAVE_MAXIMA}
                            value={clave}
                            onChange={(e) => setClave(e.target.value.slice(0, CLAVE_MAXIMA))}
                          />
                          <button
                            type="button"
                            className="wifi-ojo"
                            aria-label={mostrarClave ? 'Ocultar contraseña' : 'Mostrar contraseña'}
                            onClick={() => setMostrarClave((m) => !m)}
                          >
                            <i className={mostrarClave ? 'bi bi-eye-slash' : 'bi bi-eye'} aria-hidden="true" />
                          </button>
                        </span>
                      </label>
                      <TecladoClave
                        onTecla={(c) => setClave((k) => (k + c).slice(0, CLAVE_MAXIMA))}
                        onBorrar={() => setClave((k) => k.slice(0, -1))}
                      />
                      </>
                    ) : (
                      <p>Esta red es abierta.</p>
                    )}
                    <button
                      type="submit"
                      className="rk-dialogo-btn primario"
                      disabled={elegida.protegida && clave === ''}
                      {...propsOcupado(ocupado, enCurso === 'conectar')}
                    >
                      {ocupado ? 'Conectando…' : 'Conectar a la red'}
                    </button>
                  </>
                )}
              </form>
            )}

            {ocupado && (
              <p className="wifi-pendiente" role="status">
                <i className="bi bi-arrow-repeat wifi-giro" aria-hidden="true" />{' '}
                {elegida ? 'Conectando…' : 'Consultando el adaptador…'}
              </p>
            )}
            {error && (
              <p className="rk-dialogo-error wifi-error" role="alert">
                {error}
              </p>
            )}
            {exito && (
              <p className="wifi-exito" role="status">
                {exito}
              </p>
            )}
            {estado?.error && <p className="wifi-ayuda">{estado.error}</p>}
            {estado && estado.redes.length === 0 && !ocupado && (
              <p className="wifi-vacio">No se detectaron redes. Acércate al punto de acceso o vuelve a buscar.</p>
            )}

            <footer className="wifi-acciones">
              <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado, enCurso === 'wifi')} onClick={() => void pedir('wifi')}>
                Actualizar redes
              </button>
              <button type="button" className="rk-dialogo-btn" onClick={ajustesSistema}>
                Ajustes de red del sistema ↗
              </button>
            </footer>
            <p className="rk-dialogo-nota">
              La contraseña se entrega al sistema para conectar. RukCantarel no la conserva ni la envía a Ondal.
            </p>
          </div>
        </div>
      )}
    </>
  );
}
