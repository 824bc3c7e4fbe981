import { SalidaVideo } from './SalidaVideo';

// The top component of the window "pantalla".
export function PaginaPantallaExterna() {
  return <SalidaVideo />;
}
