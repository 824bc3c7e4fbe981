import type { PanelBar } from './usarPanelBar';
import { umbralDeTexto } from './reglas';
import { FilaInterruptor } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { Icono } from '../comun/Icono';
import { TarjetaBar } from './piezas';

export function SeccionControl({ p }: { p: PanelBar }) {
  const guardando = p.ocupado === 'control';
  return (
    <TarjetaBar titulo="Mensajes y operación" subtitulo="Cambios del bar en Ondal" icono="megaphone">
      <form
        className="bar-formulario bar-formulario-control"
        aria-label="Mensajes y operación"
        noValidate={false}
        onSubmit={(e) => {
          e.preventDefault();
          if (umbralDeTexto(p.umbral) === null) {
            e.currentTarget.reportValidity();
            return;
          }
          p.guardarControl();
        }}
      >
        <label className="bar-campo">
          <span>Anuncio del establecimiento</span>
          <textarea
            rows={3}
            maxLength={140}
            placeholder="Mensaje para los clientes de tu bar"
            value={p.mensaje}
            onChange={(e) => p.fijar({ mensaje: e.target.value })}
          />
        </label>
        <FilaInterruptor
          titulo="Mostrar anuncio en la cantarel"
          texto="Se muestra en la franja superior del reproductor."
          activo={p.mostrarMensaje}
          onChange={(v) => p.fijar({ mostrarMensaje: v })}
        />
        <FilaInterruptor
          titulo="Modo de mantenimiento"
          texto="Informa que el bar se encuentra temporalmente en mantenimiento."
          activo={p.mantenimiento}
          onChange={(v) => p.fijar({ mantenimiento: v })}
        />
        <label className="bar-campo bar-campo-corto">
          <span>Umbral de aviso de saldo bajo</span>
          <input
            type="number"
            min="0"
            max="1000"
            step="1"
            inputMode="numeric"
            value={p.umbral}
            onChange={(e) => p.fijar({ umbral: e.target.value })}
          />
        </label>
        <div className="bar-botones">
          <button type="submit" className="bar-btn bar-btn-principal" {...propsOcupado(p.ocupado !== '', guardando)}>
            <Icono nombre="cloud-arrow-up" /> <span>{guardando ? 'Guardando…' : 'Guardar configuración del bar'}</span>
          </button>
        </div>
      </form>
    </TarjetaBar>
  );
}
