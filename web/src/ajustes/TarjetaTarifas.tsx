import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import { ondalGuardarTarifas, ondalTarifas } from '../puente/cobro';
import { textoDeError } from '../comun/errores';
import { tarifasFijar } from '../cuenta/almacenCuenta';
import { TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { Campo, CampoTexto } from '../comun/campos';
import { frenosLista, propsOcupado } from '../comun/ocupado';
import { usarEntregaFoco } from '../comun/usarEntregaFoco';

export const MONEDAS = ['MXN', 'USD', 'COP', 'ARS', 'EUR'] as const;

// What one song costs in money: the coin's value times the credits per song over the credits
// per coin, as currency of the record's `moneda` ("—" when it cannot be worked out).
export function precioEquivalente(t: Tarifas): string {
  const d = (t.denominacionMoneda * t.costoCredito) / t.valorMoneda;
  if (!Number.isFinite(d) || !(t.valorMoneda > 0)) return '—';
  try {
    return new Intl.NumberFormat('es-MX', { style: 'currency', currency: t.moneda }).format(d);
  } catch {
    // Not a currency code the formatter knows: the amount alone; the code is shown beside it.
    return new Intl.NumberFormat('es-MX', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(d);
  }
}

type CampoNumero = 'costoCredito' | 'valorMoneda' | 'denominacionMoneda';
type Textos = Record<CampoNumero, string>;

const textosDe = (t: Tarifas): Textos => ({
  costoCredito: String(t.costoCredito),
  valorMoneda: String(t.valorMoneda),
  denominacionMoneda: String(t.denominacionMoneda),
});

// The number fields and the limits the form checks before a save (the server has its own).
const CAMPOS: { campo: CampoNumero; titulo: string; nombre: string; min: number; max: number; paso: number; nota: string }[] = [
  {
    campo: 'costoCredito',
    titulo: 'Precio por canción · créditos',
    nombre: 'Precio por canción en créditos',
    min: 1,
    max: 100,
    paso: 1,
    nota: 'Créditos descontados al iniciar cada canción.',
  },
  {
    campo: 'valorMoneda',
    titulo: 'Valor de cada moneda · créditos',
    nombre: 'Créditos por moneda',
    min: 1,
    max: 1000,
    paso: 1,
    nota: 'Créditos que entrega el servidor por cada moneda.',
  },
  {
    campo: 'denominacionMoneda',
    titulo: 'Denominación de la moneda',
    nombre: 'Denominación de la moneda',
    min: 0.01,
    max: 100000,
    paso: 0.01,
    nota: 'Valor de referencia para mostrar el precio equivalente.',
  },
];

interface Mensaje {
  texto: string;
  fallo: boolean;
}

// The account's tariffs, global to the server: read when the card shows and whenever the
// account changes, edited and saved by an administrator; every answer also sets the page's
// copies.
export function TarjetaTarifas({ ajustes }: { ajustes: Ajustes }) {
  const [tarifas, setTarifas] = useState<Tarifas | null>(null);
  // What each number field holds as typed; the copy has its value as a number.
  const [textos, setTextos] = useState<Textos | null>(null);
  // The request that runs, a query or a save, empty when none; the buttons start one at a time
  // (the ref counts the requests in flight and is read before React draws again). A change of
  // account queries anew whatever runs.
  const [enCurso, setEnCurso] = useState<'' | 'consultar' | 'guardar'>('');
  const enCursoRef = useRef(0);
  const ocupada = enCurso !== '';
  const [mensaje, setMensaje] = useState<Mensaje | null>(null);

  const tomar = useCallback((t: Tarifas) => {
    setTarifas(t);
    setTextos(textosDe(t));
    tarifasFijar(t);
  }, []);

  const pedir = useCallback(async (cual: 'consultar' | 'guardar', peticion: () => Promise<void>) => {
    enCursoRef.current += 1;
    setEnCurso(cual);
    setMensaje(null);
    try {
      await peticion();
    } finally {
      enCursoRef.current -= 1;
      if (enCursoRef.current === 0) setEnCurso('');
    }
  }, []);

  const consultar = useCallback(
    () =>
      pedir('consultar', async () => {
        try {
          tomar(await ondalTarifas());
        } catch (e) {
          setMensaje({ texto: textoDeError(e), fallo: true });
        }
      }),
    [pedir, tomar],
  );
  const consultarDeNuevo = () => {
    if (enCursoRef.current === 0) void consultar();
  };

  useEffect(() => {
    if (ajustes.token) void consultar();
  }, [ajustes.token, ajustes.servidor, consultar]);

  const editar = (campo: CampoNumero, texto: string) => {
    setTextos((t) => (t ? { ...t, [campo]: texto } : t));
    setTarifas((t) => (t ? { ...t, [campo]: Number(texto) } : t));
  };

  const guardar = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!tarifas || enCursoRef.current > 0 || !tarifas.editable || !e.currentTarget.checkValidity()) return;
    await pedir('guardar', async () => {
      try {
        tomar(await ondalGuardarTarifas(tarifas));
        setMensaje({ texto: 'Tarifas guardadas y verificadas en el servidor Ondal.', fallo: false });
      } catch (err) {
        setMensaje({ texto: textoDeError(err), fallo: true });
      }
    });
  };

  // The first answer draws the form in place of "Volver a consultar", which took the focus with
  // it: "Consultar de nuevo" takes it.
  const refConsultar = useRef<HTMLButtonElement>(null);
  usarEntregaFoco(tarifas !== null, () => refConsultar.current);

  // A reply without the right to edit leaves the form disabled; a request that runs leaves every
  // control where it is, with the focus, taking nothing (comun/ocupado.ts).
  const soloLectura = !tarifas?.editable;
  return (
    <TarjetaAjuste
      titulo="Monedas y precio por canción"
      texto="Tarifas globales del servidor Ondal. Se aplican a las cantarels y al reproductor web que usan este servidor."
      icono="cash-coin"
      clase="tarifas-tarjeta"
    >
      {!ajustes.token ? (
        <p className="aj-parrafo">Conecta una cuenta Ondal para consultar las tarifas.</p>
      ) : !tarifas || !textos ? (
        <div className="aj-botones">
          <button type="button" className="aj-btn" {...propsOcupado(ocupada, true)} onClick={consultarDeNuevo}>
            <Icono nombre={ocupada ? 'arrow-repeat' : 'cloud-download'} clase={ocupada ? 'girando' : ''} />
            <span>{ocupada ? 'Consultando servidor…' : 'Volver a consultar'}</span>
          </button>
        </div>
      ) : (
        <form className="aj-form" onSubmit={(e) => void guardar(e)}>
          <div className="tarifas-campos">
            {CAMPOS.map((c) => (
              <CampoTexto
                key={c.campo}
                etiqueta={c.titulo}
                ayuda={c.nota}
                type="number"
                aria-label={c.nombre}
                required
                min={c.min}
                max={c.max}
                step={c.paso}
                disabled={soloLectura}
                ocupado={ocupada}
                valor={textos[c.campo]}
                onChange={(texto) => editar(c.campo, texto)}
              />
            ))}
            <Campo etiqueta="Divisa">
              <select
                disabled={soloLectura}
                {...propsOcupado(ocupada)}
                {...frenosLista(ocupada)}
                value={tarifas.moneda}
                onChange={(e) => {
                  if (!ocupada) setTarifas({ ...tarifas, moneda: e.target.value });
                }}
              >
                {!MONEDAS.some((m) => m === tarifas.moneda) && <option value={tarifas.moneda}>{tarifas.moneda}</option>}
                {MONEDAS.map((m) => (
                  <option key={m} value={m}>
                    {m}
                  </option>
                ))}
              </select>
            </Campo>
            <label className="tarifas-completa tarifas-casilla">
              <input
                type="checkbox"
                disabled={soloLectura}
                {...propsOcupado(ocupada)}
                checked={tarifas.monedasActivas === true}
                onChange={(e) => {
                  if (!ocupada) setTarifas({ ...tarifas, monedasActivas: e.target.checked });
                }}
              />
              <span>Habilitar monedas en el servidor</span>
            </label>
          </div>
          <div className="tarifas-resumen">
            <span>Precio equivalente por canción</span>
            <strong>
              {precioEquivalente(tarifas)} <small>{tarifas.moneda}</small>
            </strong>
            <p>El cobro se hace en créditos. Añadir a la cola no descuenta saldo; se cobra al empezar la reproducción.</p>
          </div>
          {!tarifas.editable && (
            <p className="aj-nota info">
              <Icono nombre="shield-lock" /> Tu cuenta puede consultar las tarifas. Para cambiarlas, inicia sesión como
              administrador.
            </p>
          )}
          <div className="aj-botones">
            {/* A save answered without the right to edit leaves it where the focus is. */}
            <button type="submit" className="aj-btn aj-btn-primario" {...propsOcupado(ocupada || soloLectura, enCurso === 'guardar')}>
              <Icono nombre={ocupada ? 'arrow-repeat' : 'cloud-upload'} clase={ocupada ? 'girando' : ''} />
              <span>{ocupada ? 'Guardando…' : 'Guardar tarifas en Ondal'}</span>
            </button>
            <button
              type="button"
              className="aj-btn"
              ref={refConsultar}
              {...propsOcupado(ocupada, enCurso === 'consultar')}
              onClick={consultarDeNuevo}
            >
              <Icono nombre="arrow-clockwise" clase={enCurso === 'consultar' ? 'girando' : ''} />
              <span>Consultar de nuevo</span>
            </button>
          </div>
        </form>
      )}
      {mensaje &&
        (mensaje.fallo ? (
          <p className="aj-mensaje error" role="alert">
            <Icono nombre="exclamation-circle" /> {mensaje.texto}
          </p>
        ) : (
          <p className="aj-mensaje" role="status">
            <Icono nombre="check2-circle" /> {mensaje.texto}
          </p>
        ))}
    </TarjetaAjuste>
  );
}
