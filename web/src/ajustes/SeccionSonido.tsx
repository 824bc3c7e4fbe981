import { TarjetaCacheAudio } from './TarjetaCacheAudio';
import { TarjetaEcualizador } from './TarjetaEcualizador';
import { TarjetaPendiente } from './TarjetaPendiente';

// Sound and offline music: the equaliser lives in the page's local storage, so this section
// never saves settings.
export function SeccionSonido() {
  return (
    <div className="aj-rejilla-2">
      <TarjetaEcualizador />
      <TarjetaCacheAudio />
      <TarjetaPendiente titulo="Actualización automática" icono="arrow-repeat" />
    </div>
  );
}
