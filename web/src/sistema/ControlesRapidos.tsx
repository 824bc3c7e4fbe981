import { useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { ventanaPantallaCompleta } from '../puente/sistema';
import { enAplicacion } from '../comun/plataforma';
import { usarDialogo } from '../comun/usarDialogo';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { Nombre } from '../comun/Nombre';
import type { Teclado } from '../tipos/ajustes';
import { direccionDeTecla, teclaEnDialogo } from '../teclado/teclasDialogo';
import { tecladoPredeterminado } from '../teclado/teclas';
import '../comun/dialogo.css';
import './controles.css';

export interface PropsControlesRapidos {
  volumen: number;
  silenciado: boolean;
  brillo: number;
  titulo: string;
  sonando: boolean;
  preparando: boolean;
  onVolumen: (v: number) => void;
  onSilenciado: (s: boolean) => void;
  onBrillo: (b: number) => void;
  onPausa: () => void;
  // The operator's keys, so a cabinet's arrows and accept key work inside the panel.
  teclado?: Teclado;
  // The jukebox's skin, whose colours the panel wears (it stands on the body, outside the view).
  skin?: string;
}

export const BRILLO_MINIMO = 35;
export const TEXTO_FALLO_PANTALLA_COMPLETA = 'No se pudo cambiar a pantalla completa. Intenta nuevamente.';

export function iconoVolumen(volumen: number, silenciado: boolean): string {
  if (silenciado || volumen <= 0) return 'bi-volume-mute-fill';
  return volumen < 0.5 ? 'bi-volume-down-fill' : 'bi-volume-up-fill';
}

// Inside the program the calling window toggles; in a plain browser, the document's own mode.
async function alternarPantallaCompleta(): Promise<void> {
  if (enAplicacion()) {
    await ventanaPantallaCompleta();
  } else if (document.fullscreenElement) {
    await document.exitFullscreen();
  } else {
    await document.documentElement.requestFullscreen();
  }
}

// The title bar's quick controls: the playing track with pause, the volume and mute, the
// interface brightness and full screen. Everything shown comes from the host; the host also
// saves the levels.
export function ControlesRapidos(p: PropsControlesRapidos) {
  const [abierto, setAbierto] = useState(false);
  const [error, setError] = useState('');
  // Where the title bar ends, so the panel hangs right under it in every skin.
  const [arriba, setArriba] = useState<number | null>(null);
  const refBoton = useRef<HTMLButtonElement>(null);
  const { enCurso, correr } = usarUnaTarea<'pantalla'>();
  const cambiando = enCurso === 'pantalla';
  const teclado = p.teclado ?? tecladoPredeterminado();

  const volumen = Math.round(Math.min(1, Math.max(0, p.volumen)) * 100);
  const brillo = Math.round(Math.min(100, Math.max(BRILLO_MINIMO, p.brillo)));

  const cambiarVolumen = (valor: number) => {
    p.onVolumen(Math.min(100, Math.max(0, valor)) / 100);
    if (p.silenciado) p.onSilenciado(false);
  };
  const cambiarBrillo = (valor: number) => p.onBrillo(Math.min(100, Math.max(BRILLO_MINIMO, valor)));

  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, () => setAbierto(false), {
    alTeclear: (e, panel) => {
      const t = e.target;
      if (t instanceof HTMLInputElement && t.type === 'range') {
        const d = direccionDeTecla(e, teclado);
        if (d === 'izquierda' || d === 'derecha') {
          // The arrows move a slider by themselves; keys given to left and right do it here.
          if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') return;
          e.preventDefault();
          e.stopPropagation();
          const paso = d === 'derecha' ? 1 : -1;
          if (t.name === 'volumen') cambiarVolumen(volumen + paso);
          else cambiarBrillo(brillo + paso);
          return;
        }
      }
      teclaEnDialogo(e, panel, teclado, 'orden');
    },
  });

  const pantallaCompleta = () =>
    correr('pantalla', async () => {
      setError('');
      try {
        await alternarPantallaCompleta();
      } catch {
        setError(TEXTO_FALLO_PANTALLA_COMPLETA);
      }
    });

  const silencio = () => p.onSilenciado(!p.silenciado);
  const lleno = ((brillo - BRILLO_MINIMO) / (100 - BRILLO_MINIMO)) * 100;

  return (
    <>
      <button
        type="button"
        className="kv-wifi kv-controles-rapidos"
        aria-label="Controles rápidos"
        title="Controles rápidos"
        aria-haspopup="dialog"
        aria-expanded={abierto}
        ref={refBoton}
        onClick={() => {
          setError('');
          const barra = refBoton.current?.closest('header') ?? refBoton.current;
          setArriba(barra ? Math.round(barra.getBoundingClientRect().bottom) : null);
          setAbierto((a) => !a);
        }}
      >
        <i className="bi bi-toggles" aria-hidden="true" />
      </button>
      {abierto &&
        createPortal(
          <div className="rk-capa cr-fondo" data-skin={p.skin} {...propsFondo}>
            <div
              ref={refPanel}
              className="rk-dialogo cr-panel"
              role="dialog"
              aria-modal="true"
              aria-labelledby="cr-titulo"
              style={arriba === null ? undefined : { top: arriba + 8, maxHeight: `calc(100vh - ${arriba + 24}px)` }}
            >
              <header className="rk-dialogo-cabecera">
                <div>
                  <span className="rk-dialogo-ceja">RUKCANTAREL</span>
                  <h2 id="cr-titulo">Controles rápidos</h2>
                </div>
                <button type="button" className="rk-dialogo-cerrar" aria-label="Cerrar controles rápidos" onClick={() => setAbierto(false)}>
                  <i className="bi bi-x-lg" aria-hidden="true" />
                </button>
              </header>

              <section className="cr-pista" aria-label="Reproducción actual">
                <i className={`bi bi-music-note-beamed cr-nota${p.sonando ? ' encendida' : ''}`} aria-hidden="true" />
                <span className="cr-pista-texto">
                  <small>{p.preparando ? 'PREPARANDO' : p.sonando ? 'SONANDO AHORA' : 'TU MÚSICA'}</small>
                  <strong>{p.titulo ? <Nombre texto={p.titulo} /> : 'Elige una canción'}</strong>
                </span>
                <button
                  type="button"
                  className="cr-redondo"
                  aria-label={p.sonando ? 'Pausar música' : 'Continuar música'}
                  disabled={!p.titulo || p.preparando}
                  onClick={p.onPausa}
                >
                  <i className={`bi ${p.sonando ? 'bi-pause-fill' : 'bi-play-fill'}`} aria-hidden="true" />
                </button>
              </section>

              <section className="cr-tarjeta">
                <div className="cr-fila">
                  <span>Sonido</span>
                  <strong className="cr-valor">{p.silenciado ? 'Silenciado' : `${volumen}%`}</strong>
                </div>
                <div className="cr-fila">
                  <button
                    type="button"
                    className="cr-redondo"
                    aria-label={p.silenciado ? 'Activar sonido' : 'Silenciar sonido'}
                    onClick={silencio}
                  >
                    <i className={`bi ${iconoVolumen(p.volumen, p.silenciado)}`} aria-hidden="true" />
                  </button>
                  <input
                    type="range"
                    name="volumen"
                    className="cr-deslizador"
                    aria-label="Volumen de la música"
                    min={0}
                    max={100}
                    step={1}
                    value={volumen}
                    style={{ '--cr-lleno': `${volumen}%` } as CSSProperties}
                    onChange={(e) => cambiarVolumen(Number(e.target.value))}
                  />
                </div>
              </section>

              <section className="cr-tarjeta">
                <div className="cr-fila">
                  <span>Brillo de la cantarel</span>
                  <strong className="cr-valor">{brillo}%</strong>
                </div>
                <input
                  type="range"
                  name="brillo"
                  className="cr-deslizador"
                  aria-label="Brillo de la cantarel"
                  min={BRILLO_MINIMO}
                  max={100}
                  step={1}
                  value={brillo}
                  style={{ '--cr-lleno': `${lleno}%` } as CSSProperties}
                  onChange={(e) => cambiarBrillo(Number(e.target.value))}
                />
                <small className="rk-dialogo-nota">Ajusta la luz de la interfaz.</small>
              </section>

              <div className="cr-mosaicos">
                <button type="button" className="cr-mosaico" onClick={silencio}>
                  <i className={`bi ${p.silenciado ? 'bi-volume-up-fill' : 'bi-volume-mute-fill'}`} aria-hidden="true" />
                  <span>{p.silenciado ? 'Activar sonido' : 'Silenciar'}</span>
                </button>
                <button type="button" className="cr-mosaico" {...propsOcupado(cambiando, true)} onClick={() => void pantallaCompleta()}>
                  <i className="bi bi-fullscreen" aria-hidden="true" />
                  <span>{cambiando ? 'Cambiando…' : 'Pantalla completa'}</span>
                </button>
              </div>

              {error && (
                <p className="rk-dialogo-error" role="alert">
                  {error}
                </p>
              )}
              <p className="rk-dialogo-nota">Tus niveles se guardan automáticamente.</p>
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}
