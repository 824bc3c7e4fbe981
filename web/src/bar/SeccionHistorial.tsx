import type { PanelBar } from './usarPanelBar';
import { ListaConFecha, TarjetaBar } from './piezas';
import { cantidadEsMx } from '../comun/formato';

export const PERIODOS = ['7', '30', '90'] as const;

export function SeccionHistorial({ p }: { p: PanelBar }) {
  const reproducciones = p.historial?.reproducciones ?? [];
  const creditos = p.historial?.creditos ?? [];
  return (
    <TarjetaBar titulo="Historial de actividad" icono="clock-history" clase="bar-historial">
      {/* Above the lists, over the first one: ↓ from the tabs reaches it, and ↓ from it goes into
          the plays, which take the focus and scroll with the arrows. */}
      <label className="bar-campo bar-periodo">
        <span>Periodo del historial</span>
        <select value={p.periodo} onChange={(e) => p.cambiarPeriodo(e.target.value)}>
          {PERIODOS.map((d) => (
            <option key={d} value={d}>{`Últimos ${d} días`}</option>
          ))}
        </select>
      </label>
      <div className="bar-columnas">
        <div>
          <h3>Reproducciones</h3>
          <ListaConFecha
            filas={reproducciones.map((r) => ({ texto: r.pista, fecha: r.fecha }))}
            vacio="Todavía no hay reproducciones."
            desplazable="Reproducciones"
          />
        </div>
        <div>
          <h3>Entradas de créditos</h3>
          <ListaConFecha
            filas={creditos.map((c) => ({ texto: `+${cantidadEsMx(c.cantidad, 'crédito', 'créditos')}`, fecha: c.fecha }))}
            vacio="Todavía no hay entradas de créditos."
            desplazable="Entradas de créditos"
          />
        </div>
      </div>
    </TarjetaBar>
  );
}
