import type { EntradaPrueba } from './asignacionTeclas';
import { Icono } from '../comun/Icono';

interface Props {
  probando: boolean;
  registro: EntradaPrueba[];
  // Starts or stops the test; the button that did it gets the focus back afterwards.
  onAlternar: (boton: HTMLElement) => void;
  onLimpiar: () => void;
}

// The test tab: keys are logged with the action they would run, and run nothing.
export function PestanaTeclasPrueba({ probando, registro, onAlternar, onLimpiar }: Props) {
  return (
    <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-prueba">
      <div className={`tk-prueba${probando ? ' activo' : ''}`}>
        <Icono nombre="keyboard" />
        <div>
          <h3>{probando ? 'Escuchando tu teclado' : 'Prueba los controles del gabinete'}</h3>
          <p>
            {probando
              ? 'Las teclas se registran aquí y no ejecutan acciones. Escape termina la prueba.'
              : 'Revisa la tecla, el código físico y la acción asociada. Puedes probar monederos sin agregar créditos.'}
          </p>
        </div>
        <button type="button" className="aj-btn aj-btn-primario" onClick={(e) => onAlternar(e.currentTarget)}>
          <Icono nombre={probando ? 'stop-circle' : 'play-circle'} /> <span>{probando ? 'Terminar prueba' : 'Iniciar prueba'}</span>
        </button>
      </div>
      <div className="tk-registro-cabecera">
        <h3>Últimas señales</h3>
        <button type="button" className="aj-btn" onClick={onLimpiar}>
          <Icono nombre="trash" /> <span>Limpiar registro</span>
        </button>
      </div>
      <ul className="tk-registro" aria-live="polite">
        {registro.length === 0 && <li className="aj-vacio-linea">Todavía no se han recibido señales.</li>}
        {registro.map((r, i) => (
          <li key={`${r.id}-${i}`}>
            <kbd>{r.tecla}</kbd>
            <strong>{r.accion}</strong>
            <small>
              {r.codigo}
              {r.repetida ? ' · repetición automática' : ' · pulsación'}
            </small>
          </li>
        ))}
      </ul>
    </section>
  );
}
