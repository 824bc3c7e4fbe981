import type { InputHTMLAttributes, KeyboardEvent as EventoTecla, ReactNode } from 'react';
import type { Aviso, EstadoGuardado } from './usarEdicion';

export function Icono({ nombre, clase = '' }: { nombre: string; clase?: string }) {
  return <i className={`bi bi-${nombre}${clase ? ` ${clase}` : ''}`} aria-hidden="true" />;
}

export interface PropsCajaBusqueda {
  etiqueta: string;
  placeholder: string;
  valor: string;
  onChange: (texto: string) => void;
  clase?: string;
  id?: string;
  onKeyDown?: (e: EventoTecla<HTMLInputElement>) => void;
  // Shown after the field, inside the box.
  children?: ReactNode;
}

// A search field with its magnifier, in one rounded box.
export function CajaBusqueda({ etiqueta, placeholder, valor, onChange, clase = '', id, onKeyDown, children }: PropsCajaBusqueda) {
  return (
    <label className={`aj-caja-busqueda${clase ? ` ${clase}` : ''}`}>
      <Icono nombre="search" />
      <input
        id={id}
        type="search"
        aria-label={etiqueta}
        placeholder={placeholder}
        value={valor}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {children}
    </label>
  );
}

export interface PropsTarjetaAjuste {
  titulo: string;
  texto?: string;
  icono: string;
  clase?: string;
  id?: string;
  // Shown at the end of the header, beside the title.
  extra?: ReactNode;
  children?: ReactNode;
}

export function TarjetaAjuste({ titulo, texto, icono, clase = '', id, extra, children }: PropsTarjetaAjuste) {
  return (
    <section className={`aj-card${clase ? ` ${clase}` : ''}`} id={id}>
      <header className="aj-card-cabecera">
        <span className="aj-icono-caja aj-card-icono">
          <Icono nombre={icono} />
        </span>
        <div>
          <h2>{titulo}</h2>
          {texto && <p>{texto}</p>}
        </div>
        {extra}
      </header>
      {children}
    </section>
  );
}

export interface PropsBotonEleccion {
  clase: string;
  elegida: boolean;
  id?: string;
  etiqueta?: string;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}

// A tile the operator picks; pressed while it is the chosen one.
export function BotonEleccion({ clase, elegida, id, etiqueta, disabled, onClick, children }: PropsBotonEleccion) {
  return (
    <button
      type="button"
      id={id}
      className={`aj-eleccion ${clase}${elegida ? ' elegida' : ''}`}
      aria-label={etiqueta}
      aria-pressed={elegida}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function MarcaEleccion({ elegida }: { elegida: boolean }) {
  return <Icono nombre={elegida ? 'check-circle-fill' : 'circle'} clase="aj-marca" />;
}

// The frame of every labelled field of the settings screen: its label over the control, and
// an optional help line under it.
export function Campo({ etiqueta, ayuda, children }: { etiqueta: string; ayuda?: string; children: ReactNode }) {
  return (
    <label className="aj-campo">
      <span>{etiqueta}</span>
      {children}
      {ayuda && <small>{ayuda}</small>}
    </label>
  );
}

export interface PropsCampoTexto extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  etiqueta: string;
  valor: string | number;
  onChange: (texto: string) => void;
  ayuda?: string;
}

// A labelled text or number field; every other input attribute goes to the input as given.
export function CampoTexto({ etiqueta, valor, onChange, ayuda, ...entrada }: PropsCampoTexto) {
  return (
    <Campo etiqueta={etiqueta} ayuda={ayuda}>
      <input {...entrada} value={valor} onChange={(e) => onChange(e.target.value)} />
    </Campo>
  );
}

export interface PropsCampoLista<T extends string | number> {
  etiqueta: string;
  valor: T;
  opciones: readonly (readonly [T, string])[];
  onChange: (valor: T) => void;
  disabled?: boolean;
  id?: string;
  // The accessible name, when it says more than the label (the label by default).
  nombre?: string;
  // Options that show but cannot be chosen.
  desactivadas?: ReadonlySet<T>;
  ayuda?: string;
}

// A labelled drop-down; the chosen option comes back with its own type.
export function CampoLista<T extends string | number>({
  etiqueta, valor, opciones, onChange, disabled, id, nombre = etiqueta, desactivadas, ayuda,
}: PropsCampoLista<T>) {
  return (
    <Campo etiqueta={etiqueta} ayuda={ayuda}>
      <select
        id={id}
        aria-label={nombre}
        value={valor}
        disabled={disabled}
        onChange={(e) => {
          const elegida = opciones.find(([v]) => String(v) === e.target.value);
          if (elegida) onChange(elegida[0]);
        }}
      >
        {opciones.map(([v, texto]) => (
          <option key={v} value={v} disabled={desactivadas?.has(v)}>
            {texto}
          </option>
        ))}
      </select>
    </Campo>
  );
}

export interface PropsFilaInterruptor {
  titulo: string;
  texto: string;
  activo: boolean;
  onChange: (activo: boolean) => void;
  disabled?: boolean;
}

export function FilaInterruptor({ titulo, texto, activo, onChange, disabled = false }: PropsFilaInterruptor) {
  return (
    <label className={`aj-switch-fila${disabled ? ' deshabilitado' : ''}`}>
      <span className="aj-textos aj-switch-textos">
        <strong>{titulo}</strong>
        <small>{texto}</small>
      </span>
      <input
        type="checkbox"
        role="switch"
        aria-label={titulo}
        checked={activo}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span className="aj-switch-pista" aria-hidden="true" />
    </label>
  );
}

const ICONO_AVISO = { error: 'exclamation-circle', exito: 'check-circle', info: 'info-circle' } as const;

// A notice in a box; with onCerrar the operator can dismiss it.
export function AvisoAjustes({ aviso, onCerrar, id }: { aviso: Aviso; onCerrar?: () => void; id?: string }) {
  return (
    <div className={`aj-aviso ${aviso.tipo}`} role={aviso.tipo === 'error' ? 'alert' : 'status'} id={id}>
      <Icono nombre={ICONO_AVISO[aviso.tipo]} />
      <span>{aviso.texto}</span>
      {onCerrar && (
        <button type="button" className="aj-aviso-cerrar" aria-label="Cerrar aviso" onClick={onCerrar}>
          <Icono nombre="x-lg" />
        </button>
      )}
    </div>
  );
}

// A card's own line under its controls: what its last action did, or why it failed.
export function MensajeTarjeta({ aviso }: { aviso: Aviso | null }) {
  if (!aviso) return null;
  return (
    <p className={`aj-mensaje ${aviso.tipo}`} role={aviso.tipo === 'error' ? 'alert' : 'status'}>
      <Icono nombre={ICONO_AVISO[aviso.tipo]} /> {aviso.texto}
    </p>
  );
}

export interface DatosEstadoGuardado {
  estado: EstadoGuardado;
  direccionCambiada: boolean;
  volumenPendiente: boolean;
}

export function textoEstadoGuardado({ estado, direccionCambiada, volumenPendiente }: DatosEstadoGuardado): {
  texto: string;
  icono: string;
} {
  if (estado === 'guardando') return { texto: 'Guardando…', icono: 'arrow-repeat' };
  if (estado === 'error') return { texto: 'Error al guardar', icono: 'exclamation-circle' };
  if (direccionCambiada) return { texto: 'Dirección sin guardar', icono: 'check2-circle' };
  if (volumenPendiente) return { texto: 'Volumen sin aplicar', icono: 'check2-circle' };
  if (estado === 'listo') return { texto: 'Cambios guardados', icono: 'check2-circle' };
  return { texto: 'Configuración cargada', icono: 'check2-circle' };
}

export function EstadoGuardadoVista(datos: DatosEstadoGuardado) {
  const { texto, icono } = textoEstadoGuardado(datos);
  return (
    <div
      className={`aj-guardado${datos.estado === 'error' ? ' error' : ''}`}
      role="status"
      id="aj-estado-guardado"
      data-estado={datos.estado}
    >
      <Icono nombre={icono} clase={datos.estado === 'guardando' ? 'girando' : ''} />
      <span>{texto}</span>
    </div>
  );
}

// A button of an action: disabled while any action runs, busy label on the running one.
export interface PropsBotonAccion {
  accion: string;
  enCurso: string;
  etiqueta: string;
  ocupado: string;
  icono?: string;
  clase?: string;
  tipo?: 'button' | 'submit';
  deshabilitado?: boolean;
  onClick?: () => void;
  id?: string;
}

export function BotonAccion({
  accion, enCurso, etiqueta, ocupado, icono, clase = 'aj-btn', tipo = 'button', deshabilitado = false, onClick, id,
}: PropsBotonAccion) {
  const corriendo = enCurso === accion;
  return (
    <button type={tipo} className={clase} disabled={!!enCurso || deshabilitado} onClick={onClick} id={id} aria-busy={corriendo || undefined}>
      {corriendo ? <Icono nombre="arrow-repeat" clase="girando" /> : icono ? <Icono nombre={icono} /> : null}
      <span>{corriendo ? ocupado : etiqueta}</span>
    </button>
  );
}
