import { useEffect, useRef } from 'react';
import type { Calidad } from './reglas';
import { iniciales } from './formatos';

interface Props {
  stream: MediaStream | null;
  nombre: string;
  silenciado: boolean;
  espejo: boolean;
  audio: boolean;
  video: boolean;
  calidad?: Calidad;
  onQuitar?: () => void;
  propio?: boolean;
  peer?: string;
}

// One participant: its video, or its initials while it has none; the video element stays in
// place (hidden) so the sound goes on and the tile keeps its spot.
export function Mosaico({ stream, nombre, silenciado, espejo, audio, video, calidad, onQuitar, propio, peer }: Props) {
  const refVideo = useRef<HTMLVideoElement | null>(null);
  useEffect(() => {
    const v = refVideo.current;
    if (v && v.srcObject !== stream) v.srcObject = stream;
  }, [stream]);

  const conVideo = video && stream !== null && stream.getVideoTracks().length > 0;
  return (
    <div className={`vc-mosaico${propio ? ' propio' : ''}`} data-peer={peer}>
      <video
        ref={refVideo}
        autoPlay
        playsInline
        muted={silenciado}
        hidden={!conVideo}
        className={espejo ? 'espejo' : undefined}
      />
      {!conVideo && (
        <div className="vc-circulo" aria-hidden="true">
          {iniciales(nombre)}
        </div>
      )}
      <div className="vc-etiqueta">
        {!audio && <i className="bi bi-mic-mute-fill" role="img" aria-label="Micrófono apagado" />}
        <span>{nombre}</span>
        {calidad === 'mala' && <i className="bi bi-reception-1 vc-debil" role="img" aria-label="Conexión débil" />}
      </div>
      {onQuitar && (
        <button
          type="button"
          className="vc-quitar"
          aria-label={`Quitar a ${nombre}`}
          title="Quitar de la llamada"
          onClick={onQuitar}
        >
          <i className="bi bi-person-x-fill" aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
