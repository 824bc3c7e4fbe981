import { useEffect, useState } from 'react';
import { textoDeError } from '../comun/errores';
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
  const [mensaje, setMensaje] = useState('');
  const [esError, setEsError] = useState(false);

  useEffect(() => {
    setTextoPrecios(String(precios));
    setTextoReposo(String(reposo));
  }, [precios, reposo]);

  const guardar = async (parcial: AjustesParciales) => {
    try {
      await onGuardar(parcial);
      setMensaje('Presentación guardada.');
      setEsError(false);
    } catch (e) {
      setMensaje(textoDeError(e));
      setEsError(true);
    }
  };

  const salirPrecios = () => {
    const n = enteroEnRango(textoPrecios, 300);
    if (n == null) {
      setMensaje('Usa un número entero de 0 a 300 segundos para los precios.');
      setEsError(true);
      setTextoPrecios(String(precios));
      return;
    }
    void guardar({ precioDuracionSegundos: n });
  };
  const salirReposo = () => {
    const n = enteroEnRango(textoReposo, 3600);
    if (n == null) {
      setMensaje('Usa un número entero de 0 a 3600 segundos para el reposo.');
      setEsError(true);
      setTextoReposo(String(reposo));
      return;
    }
    void guardar({ portadaReposoSegundos: n });
  };

  return (
    <section className="aj-card">
      <header className="aj-card-cabecera">
        <span className="aj-card-icono">
          <i className="bi bi-display" aria-hidden="true" />
        </span>
        <div>
          <h2>Precios y pantalla de reposo</h2>
          <p>El saldo alterna con los precios; la portada grande muestra siempre la canción que está sonando.</p>
        </div>
      </header>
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
      {mensaje && (
        <p className={`aj-mensaje${esError ? ' error' : ''}`} role="status">
          {mensaje}
        </p>
      )}
    </section>
  );
}
