import { TarjetaCacheAudio } from './TarjetaCacheAudio';
import { TarjetaEcualizador } from './TarjetaEcualizador';
import { TarjetaActualizacionAuto } from './TarjetaActualizacionAuto';

// Sound, offline music and the night update: the equaliser and the night switch live in the
// page's local storage, so this section never saves settings.
export function SeccionSonido() {
  return (
    <div className="aj-rejilla-2">
      <TarjetaEcualizador />
      <TarjetaCacheAudio />
      <TarjetaActualizacionAuto />
    </div>
  );
}
