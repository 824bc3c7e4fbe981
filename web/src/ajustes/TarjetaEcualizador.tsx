import { useState } from 'react';
import { BotonEleccion, TarjetaAjuste } from './componentes';
import { FilaInterruptor } from '../comun/campos';
import {
  BANDA_MAX,
  BANDA_MIN,
  ecualizadorGuardar,
  ecualizadorLeer,
  presetDe,
  presetsEcualizador,
  type AjustesEcualizador,
} from '../reproductor/ecualizador';

const BANDAS = [
  ['bajos', 'Graves'],
  ['medios', 'Medios'],
  ['agudos', 'Agudos'],
] as const;

export function textoDecibelios(valor: number): string {
  return `${valor > 0 ? '+' : ''}${valor} dB`;
}

// The equaliser: every change is stored and heard at once; it is not part of the settings
// record, so it never waits on a save.
export function TarjetaEcualizador() {
  const [eq, setEq] = useState<AjustesEcualizador>(ecualizadorLeer);
  const cambiar = (parcial: Partial<AjustesEcualizador>) => setEq((previo) => ecualizadorGuardar({ ...previo, ...parcial }));
  const preset = presetDe(eq);

  return (
    <TarjetaAjuste titulo="Ecualizador" texto="Ajusta el sonido de la cantarel para tu local. Se aplica al instante." icono="sliders">
      <div className="aj-eq-presets" role="group" aria-label="Ajustes predefinidos">
        {presetsEcualizador.map((p) => (
          <BotonEleccion
            key={p.id}
            clase="aj-eq-preset"
            elegida={preset?.id === p.id}
            onClick={() => cambiar({ bajos: p.bajos, medios: p.medios, agudos: p.agudos })}
          >
            {p.nombre}
          </BotonEleccion>
        ))}
      </div>
      {!preset && <p className="aj-pie-nota">Ajuste personalizado.</p>}
      <div className="aj-eq-bandas">
        {BANDAS.map(([clave, nombre]) => (
          <label key={clave} className="aj-eq-banda">
            <span>
              {nombre} <strong>{textoDecibelios(eq[clave])}</strong>
            </span>
            <input
              type="range"
              min={BANDA_MIN}
              max={BANDA_MAX}
              step={1}
              aria-label={nombre}
              aria-valuetext={textoDecibelios(eq[clave])}
              value={eq[clave]}
              onChange={(e) => cambiar({ [clave]: Number(e.target.value) })}
            />
          </label>
        ))}
      </div>
      <FilaInterruptor
        titulo="Normalizar volumen entre canciones"
        texto="Acerca las canciones muy bajitas y las muy fuertes para que no haya que tocar el volumen."
        activo={eq.normalizar}
        onChange={(normalizar) => cambiar({ normalizar })}
      />
    </TarjetaAjuste>
  );
}
