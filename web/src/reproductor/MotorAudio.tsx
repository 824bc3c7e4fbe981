import type { Ref } from 'react';
import './reproductor.css';

// The one media element of the main window: hidden, audio and video both play through it.
// The host renders it once and hands the element to `usarReproductor`.
export function MotorAudio({ alElemento }: { alElemento: Ref<HTMLVideoElement> }) {
  return (
    <video
      className="kv-motor-audio"
      ref={alElemento}
      crossOrigin="anonymous"
      playsInline
      preload="auto"
      aria-hidden="true"
      tabIndex={-1}
    />
  );
}
