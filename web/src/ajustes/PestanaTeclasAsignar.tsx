import { useEffect, useRef, useState, type KeyboardEvent as EventoTecla } from 'react';
import { accionesTeclado, type IdAccion } from '../teclado/acciones';
import { nombreTecla } from '../teclado/teclas';
import { CajaBusqueda } from './componentes';
import { Icono } from '../comun/Icono';
import { VentanaTeclas } from './VentanaTeclas';

const GRUPOS = [...new Set(accionesTeclado.map((a) => a.grupo))];

interface Props {
  asignadas: Record<IdAccion, string | null>;
  busqueda: string;
  onBuscar: (texto: string) => void;
  guardando: boolean;
  onAsignar: (accion: IdAccion, boton: HTMLElement) => void;
  onQuitar: (accion: IdAccion) => void;
  onRestaurar: () => void;
}

// The keys tab: every action by group, its key, and the way back to the factory keys.
export function PestanaTeclasAsignar({ asignadas, busqueda, onBuscar, guardando, onAsignar, onQuitar, onRestaurar }: Props) {
  const [confirmando, setConfirmando] = useState(false);
  const texto = busqueda.toLowerCase();
  const grupos = GRUPOS.map((g) => ({
    grupo: g,
    acciones: accionesTeclado.filter((a) => a.grupo === g && a.nombre.toLowerCase().includes(texto)),
  })).filter((g) => g.acciones.length > 0);

  return (
    <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-teclas">
      <div className="tk-barra">
        <CajaBusqueda
          clase="tk-buscar"
          etiqueta="Buscar acción del teclado"
          placeholder="Buscar una acción…"
          valor={busqueda}
          onChange={onBuscar}
        />
        <button type="button" className="aj-btn" disabled={guardando} onClick={() => setConfirmando(true)}>
          <Icono nombre="arrow-counterclockwise" /> <span>Restaurar teclas</span>
        </button>
      </div>
      <p className="aj-pie-nota">
        Pulsa una asignación y después la tecla que quieras usar. Escape cancela. M siempre abre los ajustes.
      </p>
      {grupos.length === 0 && <p className="aj-vacio-linea">No hay acciones con ese nombre.</p>}
      {grupos.map(({ grupo, acciones }) => (
        <div key={grupo} className="tk-grupo">
          <h3>{grupo}</h3>
          {acciones.map((a) => (
            <div key={a.id} className="tk-fila">
              <span className="aj-icono-caja tk-fila-icono">
                <Icono nombre={a.icono} />
              </span>
              <span className="aj-textos tk-fila-textos">
                <strong>{a.nombre}</strong>
                {a.detalle && <small>{a.detalle}</small>}
              </span>
              <button
                type="button"
                className={`tk-tecla${asignadas[a.id] ? '' : ' vacia'}`}
                aria-label={`Asignar tecla: ${a.nombre}`}
                disabled={guardando}
                onClick={(e) => onAsignar(a.id, e.currentTarget)}
              >
                <kbd>{nombreTecla(asignadas[a.id])}</kbd>
              </button>
              <button
                type="button"
                className="aj-btn-icono"
                aria-label={`Quitar tecla: ${a.nombre}`}
                disabled={guardando || !asignadas[a.id]}
                onClick={() => onQuitar(a.id)}
              >
                <Icono nombre="x-lg" />
              </button>
            </div>
          ))}
        </div>
      ))}
      {confirmando && (
        <ConfirmarRestaurar
          onCancelar={() => setConfirmando(false)}
          onRestaurar={() => {
            setConfirmando(false);
            onRestaurar();
          }}
        />
      )}
    </section>
  );
}

function ConfirmarRestaurar({ onCancelar, onRestaurar }: { onCancelar: () => void; onRestaurar: () => void }) {
  const cancelar = useRef<HTMLButtonElement>(null);
  const restaurar = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    cancelar.current?.focus();
  }, []);
  const alTeclear = (e: EventoTecla) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCancelar();
    } else if (e.key === 'Tab') {
      e.preventDefault();
      const otro = document.activeElement === cancelar.current ? restaurar.current : cancelar.current;
      otro?.focus();
    }
  };
  return (
    <VentanaTeclas
      rol="alertdialog"
      icono="arrow-counterclockwise"
      clase="tk-confirmar"
      etiqueta="Restaurar teclas"
      onCerrar={onCancelar}
      onKeyDown={alTeclear}
    >
      <h2>¿Restaurar las teclas originales?</h2>
      <p>Se conservan las equivalencias de los monederos y las opciones de comportamiento.</p>
      <div className="aj-botones centrados">
        <button type="button" className="aj-btn" ref={cancelar} onClick={onCancelar}>
          Cancelar
        </button>
        <button type="button" className="aj-btn aj-btn-primario" ref={restaurar} onClick={onRestaurar}>
          Restaurar
        </button>
      </div>
    </VentanaTeclas>
  );
}
