import type { KeyboardEvent as EventoTecla, ReactNode } from 'react';
import { Icono } from '../comun/Icono';
import { propsOcupado } from '../comun/ocupado';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import type { Teclado } from '../tipos/ajustes';
import type { Aviso, EstadoGuardado } from './usarEdicion';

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
  // A save runs: the tile keeps the focus but takes no press (comun/ocupado.ts); enCurso on the
  // tile whose save it is.
  ocupado?: boolean;
  enCurso?: boolean;
  onClick: () => void;
  children: ReactNode;
}

// A tile the operator picks; pressed while it is the chosen one.
export function BotonEleccion({ clase, elegida, id, etiqueta, disabled, ocupado = false, enCurso = false, onClick, children }: PropsBotonEleccion) {
  return (
    <button
      type="button"
      id={id}
      className={`aj-eleccion ${clase}${elegida ? ' elegida' : ''}`}
      aria-label={etiqueta}
      aria-pressed={elegida}
      disabled={disabled}
      {...propsOcupado(ocupado, enCurso)}
      onClick={() => {
        if (!ocupado) onClick();
      }}
    >
      {children}
    </button>
  );
}

// A grid of tiles (skins, backgrounds): the arrows (or the keys given to moving) go to the
// nearest tile that way, so a cabinet with arrows and Enter alone can choose one.
export function GrupoElecciones({ clase, etiqueta, teclado, children }: { clase: string; etiqueta: string; teclado: Teclado; children: ReactNode }) {
  return (
    <div className={clase} role="group" aria-label={etiqueta} onKeyDown={(e) => teclaEnDialogo(e.nativeEvent, e.currentTarget, teclado)}>
      {children}
    </div>
  );
}

// The mark of a tile; turning while the tile's choice is being saved.
export function MarcaEleccion({ elegida, guardando = false }: { elegida: boolean; guardando?: boolean }) {
  if (guardando) return <Icono nombre="arrow-repeat" clase="aj-marca girando" />;
  return <Icono nombre={elegida ? 'check-circle-fill' : 'circle'} clase="aj-marca" />;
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

// A button of an action: unavailable while any action runs, busy label on the running one. It
// is never `disabled` (comun/ocupado.ts): neither while an action runs nor when its own action
// leaves it with nothing to do (an address applied), so the focus stays on it.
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
    <button type={tipo} className={clase} {...propsOcupado(!!enCurso || deshabilitado, corriendo)} onClick={onClick} id={id}>
      {corriendo ? <Icono nombre="arrow-repeat" clase="girando" /> : icono ? <Icono nombre={icono} /> : null}
      <span>{corriendo ? ocupado : etiqueta}</span>
    </button>
  );
}
