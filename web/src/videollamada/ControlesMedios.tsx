import type { MotorLlamada } from './motor';

// Microphone, camera and, with two cameras or more, the switch between them.
export function ControlesMedios({ motor }: { motor: MotorLlamada }) {
  return (
    <>
      <button
        type="button"
        className={`vc-control${motor.microfono ? '' : ' apagado'}`}
        disabled={!motor.hayMic}
        aria-pressed={!motor.microfono}
        aria-label={motor.microfono ? 'Apagar micrófono' : 'Encender micrófono'}
        onClick={() => motor.alternarMic()}
      >
        <i className={`bi ${motor.microfono ? 'bi-mic-fill' : 'bi-mic-mute-fill'}`} aria-hidden="true" />
      </button>
      <button
        type="button"
        className={`vc-control${motor.camara ? '' : ' apagado'}`}
        disabled={!motor.hayCam}
        aria-pressed={!motor.camara}
        aria-label={motor.camara ? 'Apagar cámara' : 'Encender cámara'}
        onClick={() => motor.alternarCam()}
      >
        <i className={`bi ${motor.camara ? 'bi-camera-video-fill' : 'bi-camera-video-off-fill'}`} aria-hidden="true" />
      </button>
      {motor.hayCam && motor.camaras >= 2 && (
        <button
          type="button"
          className="vc-control"
          aria-label="Cambiar de cámara"
          onClick={() => void motor.girarCamara()}
        >
          <i className="bi bi-arrow-repeat" aria-hidden="true" />
        </button>
      )}
    </>
  );
}
