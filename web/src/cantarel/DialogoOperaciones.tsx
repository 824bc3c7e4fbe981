import { useEffect, useId, useRef, type ReactNode } from 'react';
import type { Pista } from '../tipos/catalogo';
import type { Teclado } from '../tipos/ajustes';
import type { Historial, Popular } from '../tipos/panel';
import type { Progreso } from '../puente/progreso';
import { textoProgreso } from '../puente/progreso';
import { usarDialogo } from '../comun/usarDialogo';
import { enfocables } from '../comun/enfoque';
import { propsOcupado } from '../comun/ocupado';
import { cantidadEsMx } from '../comun/formato';
import { Nombre } from '../comun/Nombre';
import { accionDeTecla } from '../teclado/teclas';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { MAX_RANKING, type DialogoOperacion } from './operaciones';
import './operaciones.css';

export interface PropsDialogoOperaciones {
  abierto: DialogoOperacion;
  // A task runs: nothing can be pressed and the dialog does not close.
  ocupado: boolean;
  // Data is on its way from the server: said as a task is, but the dialog still closes.
  cargando: boolean;
  error: string;
  teclado: Teclado;
  conCuenta: boolean;
  // The account may zero its balance (a bar or an administrator).
  puedeReiniciarSaldo: boolean;
  historial: Historial | null;
  // The balance the page holds (the account store), null while unknown.
  saldo: number | null;
  // An amount of credits as the guest reads it, in the unit of the prices (textoMonto).
  monto: (creditos: number) => string;
  ranking: Popular[];
  pista: Pista | null;
  progreso: Progreso | null;
  vaciarCola: boolean;
  saldoCero: boolean;
  onVaciarCola: (v: boolean) => void;
  onSaldoCero: (v: boolean) => void;
  onCerrar: () => void;
  onConfirmar: () => void;
}

const CEJA: Record<DialogoOperacion, string> = {
  ranking: 'TU MÚSICA',
  historial: 'CRÉDITOS',
  cerrar: 'OPERACIÓN',
  apagar: 'OPERACIÓN',
  comprar: 'OPERACIÓN',
  reiniciar: 'OPERACIÓN',
};

const TITULO: Record<DialogoOperacion, string> = {
  cerrar: '¿Cerrar RukCantarel?',
  apagar: '¿Apagar la computadora?',
  comprar: 'Guardar una copia de la canción',
  reiniciar: 'Restablecer la cantarel',
  historial: 'Histórico de monedas ingresadas',
  ranking: 'Ranking de canciones',
};

const CONFIRMAR: Partial<Record<DialogoOperacion, string>> = {
  cerrar: 'Sí, cerrar programa',
  apagar: 'Sí, apagar computadora',
  comprar: 'Elegir carpeta y guardar',
  reiniciar: 'Confirmar restablecimiento',
};

const veces = (n: number) => cantidadEsMx(n, 'vez', 'veces');

// The operator's dialogs of the jukebox: modal, labelled by their title, closed by Escape, the
// backdrop, the close button or "Cancelar" unless a task runs (not while data only loads); the
// arrows and the accept key reach every control (the accept key ticks a check box) and scroll
// the ranking and history.
export function DialogoOperaciones(p: PropsDialogoOperaciones) {
  const id = useId();
  const { abierto, ocupado } = p;
  const ancho = abierto === 'ranking' || abierto === 'historial';
  const refOcupado = useRef(ocupado);
  refOcupado.current = ocupado;
  const refCerrar = useRef(p.onCerrar);
  refCerrar.current = p.onCerrar;
  const cerrarSiLibre = () => {
    if (!refOcupado.current) refCerrar.current();
  };

  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, cerrarSiLibre, {
    alTeclear: (e, panel) => {
      // The key of the ranking or the history closes its own dialog, and goes no further.
      if (ancho && accionDeTecla(e, p.teclado) === abierto) {
        e.preventDefault();
        e.stopPropagation();
        cerrarSiLibre();
        return;
      }
      teclaEnDialogo(e, panel, p.teclado, 'orden');
    },
  });

  // While a task runs its controls keep the focus and take no press (comun/ocupado.ts), so after
  // a failure the focus is still on the action: the accept key tries it again. Only a focus that
  // left the dialog meanwhile (a native save dialog took it) comes back, to the action.
  const refConfirmar = useRef<HTMLButtonElement>(null);
  const primeraVez = useRef(true);
  useEffect(() => {
    if (primeraVez.current) {
      primeraVez.current = false;
      return;
    }
    const panel = refPanel.current;
    if (ocupado || !panel || panel.contains(document.activeElement)) return;
    const destino = refConfirmar.current && !refConfirmar.current.disabled ? refConfirmar.current : enfocables(panel)[0];
    if (destino) destino.focus();
    else {
      panel.setAttribute('tabindex', '-1');
      panel.focus();
    }
  }, [ocupado, refPanel]);

  const confirmar = CONFIRMAR[abierto];
  const sinOpciones = abierto === 'reiniciar' && !p.vaciarCola && !p.saldoCero;

  return (
    <div className="op-fondo kv-modal-fondo em-fondo" {...propsFondo}>
      <div
        ref={refPanel}
        className={`op-modal em-panel${ancho ? ' ancho' : ''}`}
        role={ancho ? 'dialog' : 'alertdialog'}
        aria-modal="true"
        aria-labelledby={`${id}-titulo`}
        data-dialogo={abierto}
      >
        <div className="op-cabecera">
          <div>
            <p className="op-ceja">RUKCANTAREL · {CEJA[abierto]}</p>
            <h2 id={`${id}-titulo`}>{TITULO[abierto]}</h2>
          </div>
          <button type="button" className="em-cerrar op-cerrar" aria-label="Cerrar diálogo" {...propsOcupado(ocupado)} onClick={cerrarSiLibre}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>

        <Cuerpo {...p} />

        {(ocupado || p.cargando) && (
          <div className="op-progreso" role="status">
            <span>{p.progreso ? textoProgreso(p.progreso) : 'Procesando…'}</span>
            {p.progreso && (
              <progress
                aria-label="Guardando canción"
                max={p.progreso.total ?? 1}
                value={p.progreso.total != null ? p.progreso.actual : undefined}
              />
            )}
          </div>
        )}
        {p.error && (
          <p className="op-error" role="alert">
            {p.error}
          </p>
        )}

        <div className="op-acciones em-botones">
          <button type="button" className="em-boton em-cancelar" {...propsOcupado(ocupado)} onClick={cerrarSiLibre}>
            {ancho ? 'Volver a la cantarel' : 'Cancelar'}
          </button>
          {confirmar && (
            <button
              type="button"
              ref={refConfirmar}
              className="em-boton em-aceptar"
              disabled={sinOpciones}
              {...propsOcupado(ocupado, true)}
              onClick={() => {
                if (!refOcupado.current) p.onConfirmar();
              }}
            >
              {confirmar}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

function Cuerpo(p: PropsDialogoOperaciones): ReactNode {
  const enReposo = !p.ocupado && !p.cargando && !p.error;
  switch (p.abierto) {
    case 'cerrar':
      return (
        <p className="op-texto">
          Se detendrá la reproducción y se cerrarán las ventanas de RukCantarel. Tus ajustes se conservan.
        </p>
      );
    case 'apagar':
      return (
        <p className="op-texto">
          Se detendrá la música y el sistema apagará este equipo. Guarda antes el trabajo de otras aplicaciones.
        </p>
      );
    case 'comprar':
      return (
        <>
          <div className="op-pista">
            <i className="bi bi-download" aria-hidden="true" />
            <div>
              <p className="op-pista-titulo"><Nombre texto={p.pista?.titulo ?? ''} /></p>
              {p.pista?.artista && <p className="op-pista-artista"><Nombre texto={p.pista.artista} /></p>}
            </div>
          </div>
          <p className="op-texto">
            Elige dónde guardar el archivo de audio o video original. Esta acción no descuenta créditos de reproducción.
          </p>
        </>
      );
    case 'reiniciar':
      return (
        <>
          <p className="op-texto">Elige qué quieres restablecer. El historial del servidor se conserva.</p>
          <label className="op-check">
            <input
              type="checkbox"
              checked={p.vaciarCola}
              {...propsOcupado(p.ocupado)}
              onChange={(e) => {
                if (!p.ocupado) p.onVaciarCola(e.target.checked);
              }}
            />
            <span>Detener la música y vaciar la cola</span>
          </label>
          <label className="op-check">
            <input
              type="checkbox"
              checked={p.saldoCero}
              disabled={!p.conCuenta || !p.puedeReiniciarSaldo}
              {...propsOcupado(p.ocupado)}
              onChange={(e) => {
                if (!p.ocupado) p.onSaldoCero(e.target.checked);
              }}
            />
            <span>Poner en cero el saldo de esta cuenta en Ondal</span>
          </label>
          <p className="op-ayuda">Reiniciar saldo requiere una cuenta de bar o administrador. No modifica otras cuentas.</p>
        </>
      );
    case 'historial': {
      if (!p.conCuenta) return <p className="op-texto">Conecta una cuenta Ondal para consultar las monedas ingresadas.</p>;
      const h = p.historial;
      const entradas = h?.creditos ?? [];
      return (
        <>
          <div className="op-estadisticas">
            <div>
              <span>Saldo actual</span>
              <b>{p.saldo === null ? '—' : p.monto(p.saldo)}</b>
            </div>
            <div>
              <span>Créditos cargados este mes</span>
              <b>{h ? p.monto(h.resumen.cargadoMes) : '—'}</b>
            </div>
          </div>
          {entradas.length > 0 ? (
            <ul className="op-historial">
              {entradas.map((c, i) => (
                <li key={i}>
                  <span>
                    <b>Entrada de créditos</b>
                    <small>{c.fecha}</small>
                  </span>
                  <b className="op-cantidad">+{p.monto(c.cantidad)}</b>
                </li>
              ))}
            </ul>
          ) : (
            enReposo && <p className="op-vacio">No hay entradas en los últimos 30 días.</p>
          )}
        </>
      );
    }
    case 'ranking': {
      const lista = p.ranking.slice(0, MAX_RANKING);
      return (
        <>
          <p className="op-ayuda">
            {p.conCuenta ? 'Las canciones más reproducidas de los últimos 30 días.' : 'Las canciones más reproducidas en esta sesión.'}
          </p>
          {lista.length > 0 ? (
            <ol className="op-ranking">
              {lista.map((r, i) => (
                <li key={i}>
                  <span className="op-lugar">{i + 1}</span>
                  <span className="op-ranking-pista"><Nombre texto={r.pista} /></span>
                  <span className="op-veces">{veces(r.veces)}</span>
                </li>
              ))}
            </ol>
          ) : (
            enReposo && <p className="op-vacio">Todavía no hay reproducciones.</p>
          )}
        </>
      );
    }
  }
}
