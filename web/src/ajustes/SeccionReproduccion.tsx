import { TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { CampoLista, FilaInterruptor } from '../comun/campos';
import type { Centro } from './centro';

const REPETIR = [
  ['no', 'Detener al finalizar la cola'],
  ['todas', 'Repetir toda la cola'],
  ['una', 'Repetir la canción actual'],
] as const;

export function SeccionReproduccion({ c }: { c: Centro }) {
  const { efectivo, volumen } = c;
  return (
    <div className="aj-rejilla-2">
      <TarjetaAjuste titulo="Sonido del equipo" texto="El volumen se aplica al reproductor de la cantarel." icono="volume-up">
        <div className="aj-volumen">
          <span className="aj-icono-caja aj-volumen-icono">
            <Icono nombre={efectivo.silenciado ? 'volume-mute' : 'volume-up'} />
          </span>
          <div className="aj-volumen-control">
            <label htmlFor="aj-volumen">
              Volumen de reproducción <strong>{volumen.mostrado}%</strong>
            </label>
            <input
              id="aj-volumen"
              type="range"
              min={0}
              max={100}
              step={1}
              aria-label="Volumen de reproducción"
              aria-valuetext={`${volumen.mostrado}%`}
              value={volumen.mostrado}
              onChange={(e) => volumen.mover(Number(e.target.value))}
              onPointerUp={volumen.confirmar}
              onKeyUp={volumen.confirmar}
              onBlur={volumen.confirmar}
            />
            <div className="aj-volumen-extremos">
              <span>Silencio</span>
              <span>Máximo</span>
            </div>
          </div>
        </div>
        <FilaInterruptor
          titulo="Silenciar audio"
          texto="Mantiene la reproducción con el sonido desactivado."
          activo={!!efectivo.silenciado}
          onChange={(v) => c.cambiarAjuste({ silenciado: v })}
        />
      </TarjetaAjuste>
      <TarjetaAjuste titulo="Orden de reproducción" texto="Define cómo continúa la cola de canciones." icono="shuffle">
        <FilaInterruptor
          titulo="Reproducción aleatoria"
          texto="Elige al azar la siguiente canción de la cola."
          activo={!!efectivo.aleatorio}
          onChange={(v) => c.cambiarAjuste({ aleatorio: v })}
        />
        <CampoLista
          etiqueta="Al terminar la reproducción"
          valor={efectivo.repetir || 'no'}
          opciones={REPETIR}
          onChange={(v) => c.cambiarAjuste({ repetir: v })}
        />
        <p className="aj-pie-nota">Estas preferencias se conservan al volver a abrir RukCantarel.</p>
      </TarjetaAjuste>
    </div>
  );
}
