import type { Teclado } from '../tipos/ajustes';
import { Icono } from '../comun/Icono';
import { CampoLista, FilaInterruptor } from '../comun/campos';
import { cantidadEsMx } from '../comun/formato';

interface Props {
  teclado: Teclado;
  // The control whose save runs (the member of the record it changes), empty when none.
  enCurso: string;
  onGuardar: (nuevo: Teclado, control: keyof Teclado) => void;
}

// The behaviour tab: shortcuts on or off, key repeat, volume step and the coin inputs. While a
// change is saved every control keeps its place and its focus but takes nothing.
export function PestanaTeclasComportamiento({ teclado, enCurso, onGuardar }: Props) {
  const ocupado = enCurso !== '';
  const cambiar = <K extends keyof Teclado>(campo: K, valor: Teclado[K]) => onGuardar({ ...teclado, [campo]: valor }, campo);
  const marcas = (campo: keyof Teclado) => ({ ocupado, enCurso: enCurso === campo });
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
        {...marcas('habilitado')}
        onChange={(v) => cambiar('habilitado', v)}
      />
      <FilaInterruptor
        titulo="Repetir navegación y volumen al mantener una tecla"
        texto="Los monederos y las acciones de operación nunca usan la repetición automática del teclado."
        activo={teclado.repetirNavegacion}
        {...marcas('repetirNavegacion')}
        onChange={(v) => cambiar('repetirNavegacion', v)}
      />
      <div className="tk-campos">
        <CampoLista
          etiqueta="Cambio de volumen por pulsación"
          valor={teclado.pasoVolumen}
          opciones={[1, 2, 5, 10].map((n) => [n, `${n}%`] as const)}
          {...marcas('pasoVolumen')}
          onChange={(n) => cambiar('pasoVolumen', n)}
        />
      </div>
      <p className="aj-nota info">
        <Icono nombre="coin" /> Una señal del monedero solicita créditos reales a Ondal. La equivalencia multiplica el valor por
        moneda del servidor. El filtro evita contar dos veces un rebote del mismo monedero.
      </p>
      <div className="tk-campos">
        {(['monedero1Unidades', 'monedero2Unidades'] as const).map((campo, i) => (
          <CampoLista
            key={campo}
            etiqueta={`Monedero ${i + 1} · monedas por señal`}
            valor={teclado[campo]}
            opciones={[1, 2, 3, 4, 5, 10, 20].map((n) => [n, cantidadEsMx(n, 'moneda', 'monedas')] as const)}
            {...marcas(campo)}
            onChange={(n) => cambiar(campo, n)}
          />
        ))}
        <CampoLista
          etiqueta="Tiempo mínimo entre señales del mismo monedero"
          valor={teclado.intervaloMonedero}
          opciones={[100, 150, 250, 500, 750, 1000].map((n) => [n, `${n} ms`] as const)}
          {...marcas('intervaloMonedero')}
          onChange={(n) => cambiar('intervaloMonedero', n)}
        />
      </div>
      <p className="aj-pie-nota">
        Cerrar, apagar y restablecer siempre muestran confirmación. VIP conserva el precio normal por canción y se cobra cuando
        empieza a reproducirse.
      </p>
    </section>
  );
}
