import { useEffect, useState } from 'react';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { usarEdicion } from './usarEdicion';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

// A whole number from 0 to max, or null.
export function enteroEnRango(texto: string, max: number): number | null {
  const t = texto.trim();
  if (t === '') return null;
  const n = Number(t);
  if (!Number.isInteger(n) || n < 0 || n > max) return null;
  return n;
}

export function TarjetaPresentacion({ ajustes, onGuardar }: Props) {
  const precios = ajustes.precioDuracionSegundos ?? 5;
  const reposo = ajustes.portadaReposoSegundos ?? 10;
  const [textoPrecios, setTextoPrecios] = useState(String(precios));
  const [textoReposo, setTextoReposo] = useState(String(reposo));
  const { aviso, fijarAviso, intentar } = usarEdicion(ajustes, onGuardar);

  useEffect(() => {
    setTextoPrecios(String(precios));
    setTextoReposo(String(reposo));
  }, [precios, reposo]);

  const guardar = async (parcial: AjustesParciales) => {
    if (await intentar(() => onGuardar(parcial))) fijarAviso({ texto: 'Presentación guardada.', tipo: 'exito' });
  };

  const salirPrecios = () => {
    const n = enteroEnRango(textoPrecios, 300);
    if (n == null) {
      fijarAviso({ texto: 'Usa un número entero de 0 a 300 segundos para los precios.', tipo: 'error' });
      setTextoPrecios(String(precios));
      return;
    }
    void guardar({ precioDuracionSegundos: n });
  };
  const salirReposo = () => {
    const n = enteroEnRango(textoReposo, 3600);
    if (n == null) {
      fijarAviso({ texto: 'Usa un número entero de 0 a 3600 segundos para el reposo.', tipo: 'error' });
      setTextoReposo(String(reposo));
      return;
    }
    void guardar({ portadaReposoSegundos: n });
  };

  return (
    <TarjetaAjuste
      titulo="Precios y pantalla de reposo"
      texto="El saldo alterna con los precios; la portada grande muestra siempre la canción que está sonando."
      icono="display"
    >
      <div className="tarifas-campos">
        <label className="aj-campo">
          <span>Mostrar precios en</span>
          <select
            aria-label="Unidad de los precios"
            value={ajustes.precioUnidad || 'creditos'}
            onChange={(e) => void guardar({ precioUnidad: e.target.value })}
          >
            <option value="creditos">Créditos</option>
            <option value="mxn">Pesos mexicanos · MXN</option>
          </select>
          <small>MXN utiliza la denominación y los créditos por moneda configurados en Ondal. La tarifa vigente aplica a canciones y videos.</small>
        </label>
        <label className="aj-campo">
          <span>Alternar precios y saldo · segundos</span>
          <input
            type="number"
            aria-label="Tiempo de precios y saldo"
            min={0}
            max={300}
            step={1}
            value={textoPrecios}
            onChange={(e) => setTextoPrecios(e.target.value)}
            onBlur={salirPrecios}
          />
          <small>5 segundos por defecto. 0 mantiene únicamente los créditos disponibles.</small>
        </label>
        <label className="aj-campo">
          <span>Inactividad para portada grande · segundos</span>
          <input
            type="number"
            aria-label="Tiempo de inactividad"
            min={0}
            max={3600}
            step={1}
            value={textoReposo}
            onChange={(e) => setTextoReposo(e.target.value)}
            onBlur={salirReposo}
          />
          <small>10 segundos por defecto. 0 desactiva la previsualización. No interrumpe la música ni los modales abiertos.</small>
        </label>
      </div>
      <MensajeTarjeta aviso={aviso} />
    </TarjetaAjuste>
  );
}
