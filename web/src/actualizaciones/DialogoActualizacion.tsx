import { useId, useLayoutEffect } from 'react';
import type { Teclado } from '../tipos/ajustes';
import { usarDialogo } from '../comun/usarDialogo';
import { propsOcupado } from '../comun/ocupado';
import { textoProgreso } from '../puente/progreso';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { avisoParaInvitado } from '../comun/errores';
import { tecladoEfectivo } from '../teclado/teclas';
import type { EstadoActualizacion } from './usarActualizacion';
import '../comun/dialogo.css';
import './actualizacion.css';

export interface PropsDialogoActualizacion {
  estado: EstadoActualizacion;
  skin: string;
  // The keys in force: a cabinet moves between the buttons and accepts with keys of its own.
  teclado?: Teclado;
}

const MB = 1_048_576;

// The whole part of actual × 100 / total, at most 100; none without a known total.
export function porcentajeDescarga(actual: number, total: number | null): string {
  if (total == null || total <= 0) return '';
  return `${Math.min(100, Math.floor((actual * 100) / total))}%`;
}

// Offers, downloads and opens an update. Shows itself only while the hook says it is open and
// holds an offer. While a download runs or the installer starts, only cancelling (or nothing)
// is possible; Escape cancels a running download instead of closing.
export function DialogoActualizacion({ estado, skin, teclado }: PropsDialogoActualizacion) {
  const oferta = estado.consulta?.disponible ?? null;
  const abierto = estado.abierto && oferta !== null;
  const { fase } = estado;
  const descargando = fase === 'descargando' || fase === 'cancelando';
  const preparada = fase === 'lista' || fase === 'abriendo';
  const bloqueado = descargando || fase === 'abriendo';
  const teclas = teclado ?? tecladoEfectivo(null);

  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, estado.cerrar, {
    cerrarConFondo: !bloqueado,
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, teclas, 'orden'),
  });
  const id = useId();
  // A button that took the focus may go (the main one turns into "Cancelar descarga" and back):
  // the focus moves to the action that is there now, so Enter keeps working.
  useLayoutEffect(() => {
    const panel = refPanel.current;
    if (!panel || panel.contains(document.activeElement)) return;
    panel.querySelector<HTMLElement>('.act-acciones button:not([aria-disabled="true"])')?.focus();
  }, [fase, refPanel]);
  if (!abierto || !oferta || !estado.consulta) return null;

  const titulo = descargando ? 'Descargando actualización' : preparada ? 'Actualización preparada' : 'Nueva versión disponible';
  const { progreso } = estado;
  // The status line says what the title does not: "Nueva versión disponible." under a title
  // that says it already is left out.
  const mensaje = estado.mensaje.replace(/\.$/, '') === titulo ? '' : estado.mensaje;
  const sinTotal = progreso.total == null || progreso.total <= 0;
  const principal =
    fase === 'abriendo'
      ? 'Abriendo…'
      : preparada
        ? 'Abrir instalador'
        : estado.error
          ? 'Reintentar descarga'
          : 'Descargar actualización';

  return (
    <div className="rk-capa act-fondo" data-skin={skin} {...propsFondo}>
      <div
        ref={refPanel}
        className="rk-dialogo act-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-titulo`}
        onClick={(e) => e.stopPropagation()}
      >
        <header className="rk-dialogo-cabecera">
          <h2 id={`${id}-titulo`}>
            <i className="bi bi-cloud-arrow-down" aria-hidden="true" />
            {titulo}
          </h2>
          <button
            type="button"
            className="rk-dialogo-cerrar"
            aria-label="Cerrar actualización"
            {...propsOcupado(bloqueado)}
            onClick={estado.cerrar}
          >
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </header>

        <div className="act-version">
          <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
          <div>
            <p className="act-version-nueva">RukCantarel {oferta.version}</p>
            <p className="act-version-instalada">Versión instalada · {estado.consulta.versionActual}</p>
            {oferta.fecha && <p className="act-fecha">{oferta.fecha}</p>}
          </div>
        </div>

        <section className="act-novedades">
          <h3>Novedades</h3>
          <ul>
            {oferta.notas.length > 0 ? (
              oferta.notas.map((n, i) => <li key={i}>{n}</li>)
            ) : (
              <li>Mejoras y correcciones de RukCantarel.</li>
            )}
          </ul>
        </section>
        {oferta.tamano != null && (
          <p className="act-tamano">
            Descarga · {(oferta.tamano / MB).toFixed(1)} MB · {estado.consulta.plataforma}
          </p>
        )}

        {descargando && (
          <div className="act-progreso" aria-live="polite">
            <div className="act-progreso-textos">
              <span>{fase === 'cancelando' ? 'Cancelando…' : textoProgreso(progreso)}</span>
              <span>{porcentajeDescarga(progreso.actual, progreso.total)}</span>
            </div>
            <progress
              aria-label="Descarga de actualización"
              max={sinTotal ? 1 : (progreso.total ?? 1)}
              value={sinTotal ? undefined : progreso.actual}
            />
            <p className="act-nota">La música puede seguir reproduciéndose durante la descarga.</p>
          </div>
        )}

        {estado.error && (
          <p className="rk-dialogo-error act-error" role="alert">
            {avisoParaInvitado(estado.error)}
          </p>
        )}
        {mensaje && (
          <p className="act-mensaje" role="status">
            {mensaje}
          </p>
        )}
        {preparada && (
          <p className="act-nota">El sistema te pedirá confirmar la instalación. Tu cuenta y tus ajustes se conservan.</p>
        )}

        <div className="act-acciones">
          {descargando ? (
            <button
              type="button"
              className="rk-dialogo-btn"
              {...propsOcupado(fase === 'cancelando', true)}
              onClick={() => void estado.cancelar()}
            >
              Cancelar descarga
            </button>
          ) : (
            <>
              <button type="button" className="rk-dialogo-btn" {...propsOcupado(bloqueado)} onClick={estado.cerrar}>
                Más tarde
              </button>
              <button
                type="button"
                className="rk-dialogo-btn primario act-primario"
                {...propsOcupado(bloqueado, fase === 'abriendo')}
                onClick={() => void (preparada ? estado.abrir(false) : estado.descargar())}
              >
                {principal}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
