import type { PanelBar } from './usarPanelBar';
import { enLinea } from './reglas';
import { TarjetaBar, Vacio } from './piezas';

export function SeccionEquipos({ p, admin, ahora }: { p: PanelBar; admin: boolean; ahora: number }) {
  return (
    <TarjetaBar titulo="Equipos y sesiones de tu cuenta" subtitulo="Varias sesiones permitidas" icono="pc-display">
      {p.sesiones.length === 0 ? (
        <Vacio>Las sesiones aparecerán al vincular los equipos.</Vacio>
      ) : (
        // A long list scrolls in its own box and takes the focus, so the arrows read it to its end.
        <ul className="bar-equipos bar-lista-larga" tabIndex={0} aria-label="Sesiones de los equipos">
          {p.sesiones.map((s, i) => {
            const latido = typeof s.ultimo_latido === 'string' && s.ultimo_latido ? s.ultimo_latido : '';
            const chip = s.baneado === true ? 'Bloqueado' : enLinea(latido, ahora) ? 'En línea' : 'Sin latido reciente';
            return (
              <li key={s.id ?? i} className="bar-equipo">
                <div className="bar-equipo-textos">
                  <strong>{s.nombre ?? ''}</strong>
                  <span>{`${(s.so ?? '').toUpperCase()} · v${s.version_app ?? ''}`}</span>
                  <code>{`${(s.equipo_id ?? '').slice(0, 16)}…`}</code>
                  <span>{latido ? `Último latido: ${latido} UTC` : 'Esperando primer latido'}</span>
                </div>
                <span className={chip === 'Bloqueado' ? 'bar-estado advertencia' : chip === 'En línea' ? 'bar-estado en-linea' : 'bar-estado'}>
                  {chip}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {admin && (
        <div className="bar-botones">
          <button type="button" className="bar-btn" onClick={p.administrar}>
            <span>Administrar equipos en Ondal ↗</span>
          </button>
        </div>
      )}
    </TarjetaBar>
  );
}
