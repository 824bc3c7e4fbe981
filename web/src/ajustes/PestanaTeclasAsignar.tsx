import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as EventoTecla } from 'react';
import { accionesTeclado, type AccionTeclado, type IdAccion } from '../teclado/acciones';
import { nombreTecla } from '../teclado/teclas';
import { CajaBusqueda } from './componentes';
import { Icono } from '../comun/Icono';
import { propsOcupado } from '../comun/ocupado';
import { VentanaTeclas } from './VentanaTeclas';

const GRUPOS = [...new Set(accionesTeclado.map((a) => a.grupo))];

interface Props {
  asignadas: Record<IdAccion, string | null>;
  busqueda: string;
  onBuscar: (texto: string) => void;
  // The control whose save runs ("asignar:<action>", "quitar:<action>", "restaurar"), empty
  // when none: every button keeps its place and its focus meanwhile, and takes no press.
  enCurso: string;
  onAsignar: (accion: IdAccion, boton: HTMLElement) => void;
  onQuitar: (accion: IdAccion) => void;
  onRestaurar: () => void;
}

// The keys tab: every action by group, its key, and the way back to the factory keys.
export function PestanaTeclasAsignar({ asignadas, busqueda, onBuscar, enCurso, onAsignar, onQuitar, onRestaurar }: Props) {
  const [confirmando, setConfirmando] = useState(false);
  const guardando = enCurso !== '';
  const refRestaurar = useRef<HTMLButtonElement>(null);
  // The confirmation's buttons go with it: the focus goes back to the button that opened it,
  // also while the restore it asked for is saved.
  const abierta = useRef(false);
  useLayoutEffect(() => {
    if (confirmando) abierta.current = true;
    else if (abierta.current) {
      abierta.current = false;
      refRestaurar.current?.focus();
    }
  }, [confirmando]);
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
        <button
          type="button"
          className="aj-btn"
          ref={refRestaurar}
          {...propsOcupado(guardando, enCurso === 'restaurar')}
          onClick={() => {
            if (!guardando) setConfirmando(true);
          }}
        >
          <IconoOcupado nombre="arrow-counterclockwise" girando={enCurso === 'restaurar'} /> <span>Restaurar teclas</span>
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
            <FilaTecla
              key={a.id}
              accion={a}
              tecla={asignadas[a.id]}
              enCurso={enCurso}
              onAsignar={onAsignar}
              onQuitar={onQuitar}
            />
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

// An icon that turns while its control's save runs.
const IconoOcupado = ({ nombre, girando }: { nombre: string; girando: boolean }) =>
  girando ? <Icono nombre="arrow-repeat" clase="girando" /> : <Icono nombre={nombre} />;

interface PropsFila {
  accion: AccionTeclado;
  tecla: string | null;
  enCurso: string;
  onAsignar: (accion: IdAccion, boton: HTMLElement) => void;
  onQuitar: (accion: IdAccion) => void;
}

// One action: its key, which starts an assignment, and the button that removes it. Without a
// key that button stays where it is, unavailable, so the focus that removed the key stays on it.
function FilaTecla({ accion: a, tecla, enCurso, onAsignar, onQuitar }: PropsFila) {
  const guardando = enCurso !== '';
  const asignando = enCurso === `asignar:${a.id}`;
  const quitando = enCurso === `quitar:${a.id}`;
  return (
    <div className="tk-fila">
      <span className="aj-icono-caja tk-fila-icono">
        <Icono nombre={a.icono} />
      </span>
      <span className="aj-textos tk-fila-textos">
        <strong>{a.nombre}</strong>
        {a.detalle && <small>{a.detalle}</small>}
      </span>
      <button
        type="button"
        className={`tk-tecla${tecla ? '' : ' vacia'}`}
        aria-label={`Asignar tecla: ${a.nombre}`}
        {...propsOcupado(guardando, asignando)}
        onClick={(e) => {
          if (!guardando) onAsignar(a.id, e.currentTarget);
        }}
      >
        {asignando && <Icono nombre="arrow-repeat" clase="girando" />}
        <kbd>{nombreTecla(tecla)}</kbd>
      </button>
      <button
        type="button"
        className="aj-btn-icono"
        aria-label={`Quitar tecla: ${a.nombre}`}
        {...propsOcupado(guardando || !tecla, quitando)}
        onClick={() => {
          if (!guardando && tecla) onQuitar(a.id);
        }}
      >
        <IconoOcupado nombre="x-lg" girando={quitando} />
      </button>
    </div>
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
