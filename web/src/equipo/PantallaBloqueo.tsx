import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { VentanaWeb } from '../shell';
import type { InformeEquipo } from '../tipos/equipo';
import type { Teclado } from '../tipos/ajustes';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { tecladoPredeterminado } from '../teclado/teclas';
import { DialogoWifi } from '../sistema/DialogoWifi';
import { avisoParaInvitado } from '../comun/errores';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { esFallo } from '../puente/codigos';
import { propsOcupado } from '../comun/ocupado';
import { reproductorDetener } from '../reproductor/reproductorPagina';
import { AvisoMonedasGuardadas } from '../cobro/AvisoMonedasGuardadas';
import './equipo.css';

export interface PropsPantallaBloqueo {
  equipo: InformeEquipo;
  onRevisar: () => Promise<unknown>;
  // The last check's failure ("" or null for none).
  error: unknown;
  // The operator's keys, so a cabinet's arrows and accept key reach both buttons.
  teclado?: Teclado;
  // The skin the Wi-Fi dialog wears.
  skin?: string;
}

const MOTIVO_PREDETERMINADO = 'Acceso suspendido por el administrador.';

// What the last check said, as whoever stands at the screen reads it: the server blocking the
// device again (by its code: its reason is the one shown above) says it is still blocked; a
// failure names no address.
function resultadoRevision(error: unknown): string {
  if (error === '' || error === null || error === undefined) return '';
  if (esFallo(error, CODIGOS_COMUNES.equipoBloqueado)) return 'El equipo sigue bloqueado.';
  return avisoParaInvitado(error);
}

// Nothing plays or buffers while the administrator keeps the device blocked. The jukebox this
// screen replaces is leaving in the same commit: its player is still published while layout
// effects run (it withdraws itself in a passive cleanup), so it is asked from one.
function detenerMedios(): void {
  reproductorDetener();
  new VentanaWeb('pantalla').cerrar().catch(() => {});
}

// In place of every other view while the device state says it is blocked; it goes away only
// when an accepted heartbeat brings a state that is not.
export function PantallaBloqueo({ equipo, onRevisar, error, teclado, skin }: PropsPantallaBloqueo) {
  const [revisando, setRevisando] = useState(false);
  const refBoton = useRef<HTMLButtonElement>(null);

  useLayoutEffect(detenerMedios, []);
  useLayoutEffect(() => refBoton.current?.focus(), []);

  const revisar = () => {
    if (revisando) return;
    setRevisando(true);
    onRevisar()
      .catch(() => {})
      .finally(() => setRevisando(false));
  };

  const motivo = equipo.motivo || MOTIVO_PREDETERMINADO;
  const resultado = resultadoRevision(error);

  const alTeclear = (e: KeyboardEvent<HTMLElement>) => {
    // The Wi-Fi dialog handles its own keys.
    if (e.target instanceof Element && e.target.closest('[role="dialog"]')) return;
    teclaEnDialogo(e.nativeEvent, e.currentTarget, teclado ?? tecladoPredeterminado(), 'orden');
  };

  return (
    <main
      id="pantalla-bloqueo"
      className="equipo-baneado"
      data-ranura="bloqueo"
      aria-labelledby="bloqueo-titulo"
      onKeyDown={alTeclear}
    >
      <div className="ban-ambiente" aria-hidden="true" />
      <header className="ban-cabecera">
        <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" width={100} />
        <div className="ban-estado">
          Estado del equipo <DialogoWifi teclado={teclado ?? tecladoPredeterminado()} skin={skin} />
        </div>
      </header>
      <section className="ban-tarjeta">
        <i className="bi bi-shield-lock ban-escudo" aria-hidden="true" />
        <p className="ban-etiqueta">ACCESO SUSPENDIDO</p>
        <h1 id="bloqueo-titulo">Este equipo está bloqueado</h1>
        <p className="ban-texto">
          El administrador de Ondal suspendió el acceso de este dispositivo. Ponte en contacto con él para revisar el
          motivo y recuperar el acceso.
        </p>
        <div className="ban-detalle">
          <div className="ban-motivo">
            <span>Motivo del bloqueo</span>
            <strong>{motivo}</strong>
          </div>
          <div className="ban-id">
            <span>Equipo</span>
            <strong>{equipo.nombre || 'RukCantarel'}</strong>
            <code>{equipo.id}</code>
          </div>
          <button
            type="button"
            className="aj-btn aj-btn-primario"
            ref={refBoton}
            onClick={revisar}
            {...propsOcupado(revisando, true)}
          >
            <i className={`bi bi-arrow-repeat${revisando ? ' girando' : ''}`} aria-hidden="true" />
            <span>{revisando ? 'Comprobando estado…' : 'Volver a comprobar acceso'}</span>
          </button>
          {resultado && (
            <p className="ban-error" role="status">
              {resultado}
            </p>
          )}
          <AvisoMonedasGuardadas />
        </div>
        <p className="ban-nota">
          El bloqueo afecta a este equipo. Las otras sesiones de tu cuenta conservan su propio estado.
        </p>
      </section>
      <footer className="ban-pie">RUKCANTAREL · CENTRO DE SEGURIDAD ONDAL</footer>
    </main>
  );
}
