import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { tecladoEfectivo } from '../teclado/teclas';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { propsOcupado } from '../comun/ocupado';
import { usarEntregaFoco } from '../comun/usarEntregaFoco';
import { usarPanelBar, type Seccion } from './usarPanelBar';
import { enLinea } from './reglas';
import { Icono } from '../comun/Icono';
import { numeroEsMx } from '../comun/formato';
import { SeccionResumen } from './SeccionResumen';
import { SeccionControl } from './SeccionControl';
import { SeccionHistorial } from './SeccionHistorial';
import { SeccionBloqueadas } from './SeccionBloqueadas';
import { SeccionEquipos } from './SeccionEquipos';
import './bar.css';

export interface PropsPanelBar {
  onVolver: () => void;
  ajustes: Ajustes;
}

const SECCIONES: { id: Seccion; texto: string; icono: string }[] = [
  { id: 'resumen', texto: 'Resumen', icono: 'grid-1x2' },
  { id: 'control', texto: 'Control del bar', icono: 'sliders2' },
  { id: 'historial', texto: 'Historial', icono: 'clock-history' },
  { id: 'biblioteca', texto: 'Canciones bloqueadas', icono: 'shield-x' },
  { id: 'equipos', texto: 'Equipos y sesiones', icono: 'pc-display' },
];

// A select and a slider keep left and right for their value; everything else moves with the
// arrows to the nearest control, and the accept key presses the focused button, so the panel
// works from a cabinet's keys as well as from a keyboard. Up and down never change a select's
// value (the browser's own keys would reload the history at each step): they move on.
function teclaDelPanel(e: KeyboardEvent<HTMLElement>, teclado: Ajustes['teclado']) {
  const t = e.target;
  const conValor = t instanceof HTMLSelectElement || (t instanceof HTMLInputElement && t.type === 'range');
  if (conValor && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return;
  const movido = teclaEnDialogo(e.nativeEvent, e.currentTarget, teclado);
  if (!movido && t instanceof HTMLSelectElement && (e.key === 'ArrowUp' || e.key === 'ArrowDown')) e.preventDefault();
}

// The status chip before any profile came: connecting while the first load runs; once it
// failed, that the account could not be reached (a failure that got no reply, by its code), not
// that it is still connecting.
function sinRespuesta(cargando: boolean, error: string, sinConexion: boolean) {
  if (cargando || !error) return { texto: 'Conectando con Ondal', clase: 'bar-estado', icono: 'hourglass-split' };
  return sinConexion
    ? { texto: 'Sin conexión con Ondal', clase: 'bar-estado advertencia', icono: 'wifi-off' }
    : { texto: 'Ondal no respondió', clase: 'bar-estado advertencia', icono: 'exclamation-triangle' };
}

// The operator panel ("PANEL DEL BAR"): the account's balance and loads, activity, remote
// commands, the bar's settings, history, blocked songs and device sessions.
export function PanelBar({ onVolver, ajustes }: PropsPanelBar) {
  const p = usarPanelBar(ajustes.servidor);
  const teclado = tecladoEfectivo(ajustes);
  const refInicio = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    refInicio.current?.focus();
  }, []);
  // A section opened from a control of another ("Ver historial") takes that control away: the
  // first heading of the new section takes the focus.
  const refPanel = useRef<HTMLElement>(null);
  usarEntregaFoco(p.seccion, () => refPanel.current?.querySelector<HTMLElement>('.bar-contenido .bar-card h2'));

  const perfil = p.control?.perfil;
  const resumen = p.historial?.resumen;
  const ahora = p.ahora;
  const enLineaTotal = p.sesiones.filter((s) => enLinea(s.ultimo_latido, ahora)).length;
  const titulo = perfil?.nombre || ajustes.nombre || 'Panel del bar';
  const ocupado = p.ocupado !== '';
  const estado = perfil?.mantenimiento
    ? { texto: 'En mantenimiento', clase: 'bar-estado advertencia', icono: 'pause-circle' }
    : perfil
      ? { texto: 'Cuenta operativa', clase: 'bar-estado en-linea', icono: 'check-circle' }
      : sinRespuesta(p.cargando, p.error, p.sinConexion);
  const cifra = (v: number | undefined) => (v === undefined ? '—' : numeroEsMx(v));
  // The word under a figure, singular for one.
  const unidad = (v: number | undefined, singular: string, plural: string) => (v === 1 ? singular : plural);
  const sesionesCargadas = p.control !== null;

  return (
    <main
      id="panel-bar"
      ref={refPanel}
      className="bar-pro"
      aria-labelledby="bar-titulo"
      tabIndex={-1}
      onKeyDown={(e) => teclaDelPanel(e, teclado)}
    >
      <header className="bar-cabecera">
        <div className="bar-cabecera-dentro">
          <button type="button" className="bar-btn bar-btn-fantasma" onClick={onVolver}>
            <Icono nombre="arrow-left" /> <span>Volver a ajustes</span>
          </button>
          <div className="bar-marca">
            <img src="/rukcantarel-pro-logo.png" alt="" />
            <span>PANEL DEL BAR</span>
          </div>
          <button type="button" className="bar-btn" {...propsOcupado(p.cargando || ocupado, p.cargando)} onClick={p.actualizar}>
            <i className={p.cargando ? 'bi bi-arrow-clockwise bar-girando' : 'bi bi-arrow-clockwise'} aria-hidden="true" />{' '}
            <span>Actualizar</span>
          </button>
        </div>
      </header>

      <div className="bar-contenido">
        <section className="bar-bienvenida">
          <div>
            <p className="bar-ceja">TU MÚSICA · TU NEGOCIO</p>
            <h1 id="bar-titulo">{titulo}</h1>
            <p>Operación, créditos y actividad de tus cantarels en un solo lugar.</p>
          </div>
          <span className={estado.clase}>
            <Icono nombre={estado.icono} /> {estado.texto}
          </span>
        </section>

        <section className="bar-estadisticas" aria-label="Cifras del bar">
          <div>
            <span>Saldo disponible</span>
            <strong>{cifra(perfil?.creditos)}</strong>
            <small>{unidad(perfil?.creditos, 'crédito', 'créditos')}</small>
          </div>
          <div>
            <span>Reproducciones hoy</span>
            <strong>{cifra(resumen?.hoy)}</strong>
            <small>{unidad(resumen?.hoy, 'canción', 'canciones')}</small>
          </div>
          <div>
            <span>Créditos cargados este mes</span>
            <strong>{cifra(resumen?.cargadoMes)}</strong>
            <small>{unidad(resumen?.cargadoMes, 'ingresado', 'ingresados')}</small>
          </div>
          <div>
            <span>Equipos conectados</span>
            <strong>{sesionesCargadas ? numeroEsMx(enLineaTotal) : '—'}</strong>
            <small>
              {sesionesCargadas ? `de ${numeroEsMx(p.sesiones.length)} ${unidad(p.sesiones.length, 'sesión', 'sesiones')}` : 'sesiones'}
            </small>
          </div>
        </section>

        <nav className="bar-tabs" aria-label="Secciones del panel del bar">
          {SECCIONES.map((s) => (
            <button
              key={s.id}
              type="button"
              ref={s.id === 'resumen' ? refInicio : undefined}
              aria-current={p.seccion === s.id ? 'page' : undefined}
              className={p.seccion === s.id ? 'bar-tab bar-tab-activa' : 'bar-tab'}
              onClick={() => p.fijar({ seccion: s.id })}
            >
              <Icono nombre={s.icono} /> <span>{s.texto}</span>
            </button>
          ))}
        </nav>

        {p.error && (
          <p className="bar-error" role="alert">
            <Icono nombre="exclamation-triangle" /> {p.error}
          </p>
        )}
        {p.aviso && (
          <p className="bar-aviso" role="status">
            <Icono nombre="check-circle" /> {p.aviso}
          </p>
        )}
        {p.cargando && !p.control && <p className="bar-cargando">Consultando la actividad del bar…</p>}

        {p.seccion === 'resumen' && <SeccionResumen p={p} />}
        {p.seccion === 'control' && <SeccionControl p={p} />}
        {p.seccion === 'historial' && <SeccionHistorial p={p} />}
        {p.seccion === 'biblioteca' && <SeccionBloqueadas p={p} />}
        {p.seccion === 'equipos' && <SeccionEquipos p={p} admin={ajustes.rol === 'admin'} ahora={ahora} />}

        <footer className="bar-pie">
          {`RUKCANTAREL · Operación conectada a Ondal · ${perfil?.usuario || ajustes.usuario || ''}`}
        </footer>
      </div>
    </main>
  );
}
