import { InsigniaPrecio } from '../cobro/InsigniaPrecio';
import { OndasSonoras } from '../reproductor/OndasSonoras';
import { costoCredito } from '../cuenta/almacenCuenta';
import { usarCuenta } from '../cuenta/usarCuenta';
import type { ContextoVista } from './contexto';
import { LogoCantarel } from './CabeceraCantarel';
import { tiempoTexto } from './navegacion';
import { motivoParaInvitado } from '../comun/errores';
import { Nombre } from '../comun/Nombre';

// Footer of every skin: time and progress of the playing track, the brand, the title and the
// price badge with the account's balance. A song that did not start says so where its title
// stands, and why in place of the times, until another starts.
export function PieCantarel({ v }: { v: ContextoVista }) {
  const cuenta = usarCuenta();
  const { estado } = v.rep;
  const duracion = estado.duracion > 0 ? estado.duracion : 0;
  const tiempo = Math.min(duracion, Math.max(0, estado.tiempo));
  const fallo = estado.error !== null && estado.error !== '';
  const titulo = estado.actual ? <Nombre texto={estado.actual.titulo} /> : 'Sin reproducción';
  const clase = fallo ? 'kv-pie-titulo kv-pie-fallo' : estado.actual ? 'kv-pie-titulo kv-sonando' : 'kv-pie-titulo';
  const icono = fallo ? 'bi-exclamation-triangle-fill' : estado.actual ? 'bi-music-note-beamed' : 'bi-music-note';
  return (
    <footer className="kv-pie">
      <div className="kv-pie-tiempo">
        {fallo ? (
          <span className="kv-pie-error" role="status">
            {motivoParaInvitado(v.rep.fallo)}
          </span>
        ) : (
          <span className="kv-pie-reloj">
            {tiempoTexto(estado.tiempo)} / {tiempoTexto(estado.duracion)}
          </span>
        )}
        {!fallo && (
          <progress className="kv-pie-barra" max={Math.max(1, duracion)} value={tiempo} aria-label="Avance de la canción" />
        )}
      </div>
      {v.skin === 'quelmar' ? (
        <LogoCantarel url={v.ajustes.logoUrl} className="kv-pie-marca qm-logo" />
      ) : (
        <span className="kv-pie-marca">RUKCANTAREL 1.0</span>
      )}
      <div className={clase}>
        <i className={`bi ${icono}`} aria-hidden="true" />
        {fallo && estado.actual ? (
          <span className="kv-pie-fallo-texto">
            <span className="kv-pie-no-empezo">No se reprodujo: </span>
            <span className="kv-pie-titulo-texto">{titulo}</span>
          </span>
        ) : (
          <span className="kv-pie-titulo-texto">{titulo}</span>
        )}
        {v.skin === 'sotaval' && !fallo && (
          <span className="kv-pie-ondas">
            <OndasSonoras video={v.medio} sonando={estado.sonando} activa={v.activa} variante="pie" />
          </span>
        )}
      </div>
      <InsigniaPrecio
        ajustes={v.ajustes}
        tarifas={cuenta.tarifasServidor}
        creditos={cuenta.creditos}
        costo={costoCredito(cuenta)}
        local={v.fuente === 'local'}
        pistas={v.indice.normalizadas.length}
        activa={v.activa}
      />
    </footer>
  );
}
