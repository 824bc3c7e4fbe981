import type { Teclado } from '../tipos/ajustes';
import { usarDialogo } from '../comun/usarDialogo';
import { teclaEnDialogo } from '../teclado/teclasDialogo';

interface Props {
  teclado: Teclado;
  onSoloYo: () => void;
  onTodos: () => void;
  onSeguir: () => void;
}

// The host's choice when others are still in the call.
export function HojaSalir({ teclado, onSoloYo, onTodos, onSeguir }: Props) {
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onSeguir, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, teclado, 'orden'),
  });
  return (
    <div className="vc-fondo vc-fondo-hoja" {...propsFondo}>
      <div className="vc-hoja vc-hoja-salir" role="dialog" aria-modal="true" aria-label="¿Salir de la llamada?" ref={refPanel}>
        <h3>¿Salir de la llamada?</h3>
        <button type="button" className="vc-btn" onClick={onSoloYo}>
          Solo salir yo
        </button>
        <button type="button" className="vc-btn vc-rojo" onClick={onTodos}>
          Terminar para todos
        </button>
        <button type="button" className="vc-texto-btn" onClick={onSeguir}>
          Seguir en la llamada
        </button>
      </div>
    </div>
  );
}
