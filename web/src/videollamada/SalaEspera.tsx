import type { AccesoLlamada } from './registros';
import type { MotorLlamada } from './motor';
import { Mosaico } from './Mosaico';
import { ControlesMedios } from './ControlesMedios';
import { codigoParaPersonas } from './formatos';
import { usarCopia } from './usarCopia';
import { usarDialogoAbierto } from '../comun/usarDialogo';

interface Props {
  acceso: AccesoLlamada;
  motor: MotorLlamada;
  onEntrar: () => void;
  onCancelar: () => void;
}

// Before joining: the camera preview, the code to share and the way in.
export function SalaEspera({ acceso, motor, onEntrar, onCancelar }: Props) {
  const [copiado, copiar] = usarCopia(2000);
  usarDialogoAbierto(true);
  const codigo = codigoParaPersonas(acceso.codigo_fmt || acceso.codigo);
  return (
    <div className="vc-capa vc-sala" role="dialog" aria-modal="true" aria-label="Sala de espera" data-estado={motor.estado}>
      <div className="vc-sala-cuerpo">
        <div className="vc-sala-vista">
          <Mosaico
            stream={motor.local}
            nombre={acceso.nombre}
            silenciado
            espejo={motor.frente}
            audio={motor.microfono}
            video={motor.camara}
            propio
          />
          <div className="vc-controles-fila">
            <ControlesMedios motor={motor} />
          </div>
        </div>
        <div className="vc-sala-info">
          <h2>{acceso.titulo || 'Videollamada'}</h2>
          <button
            type="button"
            className="vc-codigo-grande"
            title="Copiar invitación"
            onClick={() => copiar(`Únete a mi videollamada en RukCantarel con el código ${codigo}`)}
          >
            <span className="vc-codigo">{codigo}</span>
            <small>{copiado ? '✔ Copiado' : 'Toca para copiar la invitación'}</small>
          </button>
          {motor.error !== '' && (
            <p className="vc-error" role="alert">
              {motor.error}
            </p>
          )}
          <button
            type="button"
            className="vc-btn vc-verde vc-entrar"
            disabled={!motor.soportado}
            onClick={onEntrar}
          >
            <i className="bi bi-camera-video-fill" aria-hidden="true" />{' '}
            {acceso.es_anfitrion ? 'Comenzar' : 'Entrar a la llamada'}
          </button>
          <button type="button" className="vc-texto-btn" onClick={onCancelar}>
            Cancelar
          </button>
        </div>
      </div>
    </div>
  );
}
