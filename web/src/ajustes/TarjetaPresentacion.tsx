import { useEffect, useState } from 'react';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { CampoLista, CampoTexto } from '../comun/campos';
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

const UNIDADES_PRECIO: readonly (readonly [string, string])[] = [
  ['creditos', 'Créditos'],
  ['mxn', 'Pesos mexicanos · MXN'],
];

// The two times the card edits, each a whole number of seconds saved when its field is left.
interface CampoSegundos {
  clave: 'precioDuracionSegundos' | 'portadaReposoSegundos';
  porOmision: number;
  max: number;
  etiqueta: string;
  nombre: string;
  error: string;
  ayuda: string;
}

const CAMPOS_SEGUNDOS: readonly CampoSegundos[] = [
  {
    clave: 'precioDuracionSegundos',
    porOmision: 5,
    max: 300,
    etiqueta: 'Alternar precios y saldo · segundos',
    nombre: 'Tiempo de precios y saldo',
    error: 'Usa un número entero de 0 a 300 segundos para los precios.',
    ayuda: '5 segundos por defecto. 0 mantiene únicamente los créditos disponibles.',
  },
  {
    clave: 'portadaReposoSegundos',
    porOmision: 10,
    max: 3600,
    etiqueta: 'Inactividad para portada grande · segundos',
    nombre: 'Tiempo de inactividad',
    error: 'Usa un número entero de 0 a 3600 segundos para el reposo.',
    ayuda: '10 segundos por defecto. 0 desactiva la previsualización. No interrumpe la música ni los modales abiertos.',
  },
];

export function TarjetaPresentacion({ ajustes, onGuardar }: Props) {
  const guardados = (a: Ajustes) => CAMPOS_SEGUNDOS.map((c) => String(a[c.clave] ?? c.porOmision));
  const actuales = guardados(ajustes);
  const [textos, setTextos] = useState(actuales);
  const { aviso, fijarAviso, intentar } = usarEdicion(ajustes, onGuardar);

  // A stored change of either time shows both as stored.
  const clave = actuales.join('\u0000');
  useEffect(() => setTextos(clave.split('\u0000')), [clave]);

  const guardar = async (parcial: AjustesParciales) => {
    if (await intentar(() => onGuardar(parcial))) fijarAviso({ texto: 'Presentación guardada.', tipo: 'exito' });
  };

  const escribir = (i: number, texto: string) => setTextos((t) => t.map((v, j) => (j === i ? texto : v)));
  const salir = (i: number) => {
    const c = CAMPOS_SEGUNDOS[i];
    const n = enteroEnRango(textos[i], c.max);
    if (n == null) {
      fijarAviso({ texto: c.error, tipo: 'error' });
      escribir(i, actuales[i]);
      return;
    }
    void guardar({ [c.clave]: n });
  };

  return (
    <TarjetaAjuste
      titulo="Precios y pantalla de reposo"
      texto="El saldo alterna con los precios; la portada grande muestra siempre la canción que está sonando."
      icono="display"
    >
      <div className="tarifas-campos">
        <CampoLista
          etiqueta="Mostrar precios en"
          nombre="Unidad de los precios"
          valor={ajustes.precioUnidad || 'creditos'}
          opciones={UNIDADES_PRECIO}
          onChange={(precioUnidad) => void guardar({ precioUnidad })}
          ayuda="MXN utiliza la denominación y los créditos por moneda configurados en Ondal. La tarifa vigente aplica a canciones y videos."
        />
        {CAMPOS_SEGUNDOS.map((c, i) => (
          <CampoTexto
            key={c.clave}
            etiqueta={c.etiqueta}
            aria-label={c.nombre}
            type="number"
            min={0}
            max={c.max}
            step={1}
            valor={textos[i]}
            onChange={(texto) => escribir(i, texto)}
            onBlur={() => salir(i)}
            ayuda={c.ayuda}
          />
        ))}
      </div>
      <MensajeTarjeta aviso={aviso} />
    </TarjetaAjuste>
  );
}
