import type { Teclado } from '../tipos/ajustes';
import { Icono } from '../comun/Icono';
import { CampoLista, FilaInterruptor } from '../comun/campos';
import { cantidadEsMx } from '../comun/formato';

interface Props {
  teclado: Teclado;
  guardando: boolean;
  onGuardar: (nuevo: Teclado) => void;
}

// The behaviour tab: shortcuts on or off, key repeat, volume step and the coin inputs.
export function PestanaTeclasComportamiento({ teclado, guardando, onGuardar }: Props) {
  return (
    <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-otros">
      <h3 className="tk-titulo">Comportamiento de los controles</h3>
      <p className="aj-pie-nota">
        Los atajos funcionan en la pantalla de la cantarel. Al escribir, confirmar una acción o probar teclas, se suspenden.
      </p>
      <FilaInterruptor
        titulo="Activar atajos personalizados"
        texto="M sigue disponible aunque los desactives."
        activo={teclado.habilitado}
        disabled={guardando}
        onChange={(v) => onGuardar({ ...teclado, habilitado: v })}
      />
      <FilaInterruptor
        titulo="Repetir navegación y volumen al mantener una tecla"
        texto="Los monederos y las acciones de operación nunca usan la repetición automática del teclado."
        activo={teclado.repetirNavegacion}
        disabled={guardando}
        onChange={(v) => onGuardar({ ...teclado, repetirNavegacion: v })}
      />
      <div className="tk-campos">
        <CampoLista
          etiqueta="Cambio de volumen por pulsación"
          valor={teclado.pasoVolumen}
          opciones={[1, 2, 5, 10].map((n) => [n, `${n}%`] as const)}
          disabled={guardando}
          onChange={(n) => onGuardar({ ...teclado, pasoVolumen: n })}
        />
      </div>
      <p className="aj-nota info">
        <Icono nombre="coin" /> Una señal del monedero solicita créditos reales a Ondal. La equivalencia multiplica el valor por
        moneda del servidor. El filtro evita contar dos veces un rebote del mismo monedero.
      </p>
      <div className="tk-campos">
        {([1, 2] as const).map((m) => (
          <CampoLista
            key={m}
            etiqueta={`Monedero ${m} · monedas por señal`}
            valor={m === 1 ? teclado.monedero1Unidades : teclado.monedero2Unidades}
            opciones={[1, 2, 3, 4, 5, 10, 20].map((n) => [n, cantidadEsMx(n, 'moneda', 'monedas')] as const)}
            disabled={guardando}
            onChange={(n) => onGuardar(m === 1 ? { ...teclado, monedero1Unidades: n } : { ...teclado, monedero2Unidades: n })}
          />
        ))}
        <CampoLista
          etiqueta="Tiempo mínimo entre señales del mismo monedero"
          valor={teclado.intervaloMonedero}
          opciones={[100, 150, 250, 500, 750, 1000].map((n) => [n, `${n} ms`] as const)}
          disabled={guardando}
          onChange={(n) => onGuardar({ ...teclado, intervaloMonedero: n })}
        />
      </div>
      <p className="aj-pie-nota">
        Cerrar, apagar y restablecer siempre muestran confirmación. VIP conserva el precio normal por canción y se cobra cuando
        empieza a reproducirse.
      </p>
    </section>
  );
}
