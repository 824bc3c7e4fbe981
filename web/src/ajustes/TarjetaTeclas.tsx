import { useEffect, useMemo, useRef, useState, type KeyboardEvent as EventoTecla } from 'react';
import { accionesTeclado, type IdAccion } from '../teclado/acciones';
import { combinacionTecla, nombreTecla, tecladoEfectivo, teclasAsignadas } from '../teclado/teclas';
import { textoDeError } from '../comun/errores';
import { FilaInterruptor, Icono } from './componentes';
import { accionDeCombinacion, registrarPrueba, validarAsignacion, type EntradaPrueba } from './asignacionTeclas';
import type { Ajustes, AjustesParciales, Teclado } from '../tipos/ajustes';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

type Pestana = 'teclas' | 'otros' | 'prueba';

const PESTANAS: { id: Pestana; nombre: string; icono: string }[] = [
  { id: 'teclas', nombre: 'Asignar teclas', icono: 'command' },
  { id: 'otros', nombre: 'Comportamiento', icono: 'sliders2' },
  { id: 'prueba', nombre: 'Probar teclado', icono: 'activity' },
];

const GRUPOS = [...new Set(accionesTeclado.map((a) => a.grupo))];

export function TarjetaTeclas({ ajustes, onGuardar }: Props) {
  const [teclado, setTeclado] = useState<Teclado>(() => tecladoEfectivo(ajustes));
  const [pestana, setPestana] = useState<Pestana>('teclas');
  const [asignando, setAsignando] = useState<IdAccion | null>(null);
  const [probando, setProbando] = useState(false);
  const [busqueda, setBusqueda] = useState('');
  const [mensaje, setMensaje] = useState('');
  const [esError, setEsError] = useState(false);
  const [guardando, setGuardando] = useState(false);
  const [registro, setRegistro] = useState<EntradaPrueba[]>([]);
  const [confirmando, setConfirmando] = useState(false);
  const regresarFoco = useRef<HTMLElement | null>(null);
  const guardandoRef = useRef(false);
  const tecladoRef = useRef(teclado);
  tecladoRef.current = teclado;
  const montada = useRef(true);
  useEffect(
    () => () => {
      montada.current = false;
    },
    [],
  );

  useEffect(() => {
    setTeclado(tecladoEfectivo(ajustes));
  }, [ajustes.teclado]); // eslint-disable-line react-hooks/exhaustive-deps

  const asignadas = useMemo(() => teclasAsignadas(teclado), [teclado]);
  const conTecla = accionesTeclado.filter((a) => asignadas[a.id]).length;

  const guardar = async (nuevo: Teclado) => {
    if (guardandoRef.current) return;
    guardandoRef.current = true;
    setGuardando(true);
    setMensaje('');
    setEsError(false);
    try {
      await onGuardar({ teclado: nuevo });
      if (!montada.current) return;
      setTeclado(nuevo);
      setMensaje('Configuración de teclas guardada.');
    } catch (e) {
      if (!montada.current) return;
      setMensaje(`No se guardó el cambio: ${textoDeError(e)}`);
      setEsError(true);
    } finally {
      guardandoRef.current = false;
      if (montada.current) setGuardando(false);
    }
  };

  const conAsignacion = (accion: IdAccion, tecla: string | null): Teclado => ({
    ...teclado,
    asignaciones: { ...teclado.asignaciones, [accion]: tecla },
  });

  const capturando = asignando != null || probando;
  const asignandoRef = useRef(asignando);
  asignandoRef.current = asignando;

  const terminarCaptura = () => {
    setAsignando(null);
    setProbando(false);
  };

  // Set when a capture ends: the focus goes back to the control that started it.
  const focoPendiente = useRef(false);
  const [devolverFoco, setDevolverFoco] = useState(0);

  // While capturing, every key is ours first and goes nowhere else.
  useEffect(() => {
    if (!capturando) return;
    const raiz = document.documentElement;
    raiz.dataset.capturandoTecla = 'si';
    const alTeclear = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.key === 'Escape') {
        terminarCaptura();
        return;
      }
      const combinacion = combinacionTecla(e);
      if (!combinacion) return;
      const accion = asignandoRef.current;
      if (accion == null) {
        setRegistro((r) =>
          registrarPrueba(r, {
            id: e.timeStamp,
            tecla: nombreTecla(combinacion),
            codigo: e.code,
            repetida: e.repeat,
            accion: accionDeCombinacion(combinacion, tecladoRef.current),
          }),
        );
        return;
      }
      if (e.repeat) return;
      const motivo = validarAsignacion(combinacion, accion, tecladoRef.current);
      if (motivo) {
        setMensaje(motivo);
        setEsError(true);
        return;
      }
      setAsignando(null);
      void guardar({ ...tecladoRef.current, asignaciones: { ...tecladoRef.current.asignaciones, [accion]: combinacion } });
    };
    window.addEventListener('keydown', alTeclear, true);
    return () => {
      window.removeEventListener('keydown', alTeclear, true);
      delete raiz.dataset.capturandoTecla;
      focoPendiente.current = true;
      setDevolverFoco((n) => n + 1);
    };
  }, [capturando]); // eslint-disable-line react-hooks/exhaustive-deps

  // The focus goes back once the control can take it again (a save disables it meanwhile).
  useEffect(() => {
    if (!focoPendiente.current || capturando || guardando) return;
    focoPendiente.current = false;
    const foco = regresarFoco.current;
    if (foco && foco.isConnected) foco.focus();
  }, [devolverFoco, capturando, guardando]);

  const empezarAsignacion = (accion: IdAccion, boton: HTMLElement) => {
    if (guardando) return;
    regresarFoco.current = boton;
    setMensaje('');
    setEsError(false);
    setAsignando(accion);
  };

  const cambiarPestana = (p: Pestana) => {
    terminarCaptura();
    setMensaje('');
    setEsError(false);
    setPestana(p);
  };

  const texto = busqueda.toLowerCase();
  const grupos = GRUPOS.map((g) => ({
    grupo: g,
    acciones: accionesTeclado.filter((a) => a.grupo === g && a.nombre.toLowerCase().includes(texto)),
  })).filter((g) => g.acciones.length > 0);

  const accionAsignando = accionesTeclado.find((a) => a.id === asignando);

  return (
    <div className="tk">
      <section className="aj-card tk-resumen">
        <span className="aj-card-icono grande">
          <Icono nombre="keyboard" />
        </span>
        <div>
          <h2>Tu teclado, a tu manera</h2>
          <p>
            Asigna teclas físicas o combinaciones con Ctrl, Alt, Shift y ⌘. Las señales del teclado USB de tu gabinete se
            configuran igual.
          </p>
        </div>
        <span className="aj-pildora">
          {conTecla} / {accionesTeclado.length} asignadas
        </span>
      </section>

      <div className="tk-pestanas" role="tablist" aria-label="Configuración de teclado">
        {PESTANAS.map((p) => (
          <button
            key={p.id}
            type="button"
            role="tab"
            id={`tk-pestana-${p.id}`}
            aria-selected={pestana === p.id}
            className={pestana === p.id ? 'activo' : ''}
            onClick={() => cambiarPestana(p.id)}
          >
            <Icono nombre={p.icono} /> {p.nombre}
          </button>
        ))}
      </div>

      {mensaje && (
        <p className={`tk-mensaje${esError ? ' error' : ''}`} role={esError ? 'alert' : 'status'}>
          <Icono nombre={esError ? 'exclamation-circle' : 'check-circle'} /> {mensaje}
        </p>
      )}

      {pestana === 'teclas' && (
        <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-teclas">
          <div className="tk-barra">
            <label className="tk-buscar">
              <Icono nombre="search" />
              <input
                type="search"
                aria-label="Buscar acción del teclado"
                placeholder="Buscar una acción…"
                value={busqueda}
                onChange={(e) => setBusqueda(e.target.value)}
              />
            </label>
            <button type="button" className="aj-btn" disabled={guardando} onClick={() => setConfirmando(true)}>
              <Icono nombre="arrow-counterclockwise" /> <span>Restaurar teclas</span>
            </button>
          </div>
          <p className="aj-pie-nota">
            Pulsa una asignación y después la tecla que quieras usar. Escape cancela. M siempre abre los ajustes.
          </p>
          {grupos.length === 0 && <p className="aj-vacio-linea">No hay acciones con ese nombre.</p>}
          {grupos.map(({ grupo, acciones }) => (
            <div key={grupo} className="tk-grupo">
              <h3>{grupo}</h3>
              {acciones.map((a) => (
                <div key={a.id} className="tk-fila">
                  <span className="tk-fila-icono">
                    <Icono nombre={a.icono} />
                  </span>
                  <span className="tk-fila-textos">
                    <strong>{a.nombre}</strong>
                    {a.detalle && <small>{a.detalle}</small>}
                  </span>
                  <button
                    type="button"
                    className={`tk-tecla${asignadas[a.id] ? '' : ' vacia'}`}
                    aria-label={`Asignar tecla: ${a.nombre}`}
                    disabled={guardando}
                    onClick={(e) => empezarAsignacion(a.id, e.currentTarget)}
                  >
                    <kbd>{nombreTecla(asignadas[a.id])}</kbd>
                  </button>
                  <button
                    type="button"
                    className="aj-btn-icono"
                    aria-label={`Quitar tecla: ${a.nombre}`}
                    disabled={guardando || !asignadas[a.id]}
                    onClick={() => void guardar(conAsignacion(a.id, null))}
                  >
                    <Icono nombre="x-lg" />
                  </button>
                </div>
              ))}
            </div>
          ))}
        </section>
      )}

      {pestana === 'otros' && (
        <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-otros">
          <h3 className="tk-titulo">Comportamiento de los controles</h3>
          <p className="aj-pie-nota">
            Los atajos funcionan en la pantalla de la cantarel. Al escribir, confirmar una acción o probar teclas, se
            suspenden.
          </p>
          <FilaInterruptor
            titulo="Activar atajos personalizados"
            texto="M sigue disponible aunque los desactives."
            activo={teclado.habilitado}
            disabled={guardando}
            onChange={(v) => void guardar({ ...teclado, habilitado: v })}
          />
          <FilaInterruptor
            titulo="Repetir navegación y volumen al mantener una tecla"
            texto="Los monederos y las acciones de operación nunca usan la repetición automática del teclado."
            activo={teclado.repetirNavegacion}
            disabled={guardando}
            onChange={(v) => void guardar({ ...teclado, repetirNavegacion: v })}
          />
          <div className="tk-campos">
            <Lista
              etiqueta="Cambio de volumen por pulsación"
              valor={teclado.pasoVolumen}
              opciones={[1, 2, 5, 10].map((n) => [n, `${n}%`])}
              disabled={guardando}
              onChange={(n) => void guardar({ ...teclado, pasoVolumen: n })}
            />
          </div>
          <p className="aj-nota info">
            <Icono nombre="coin" /> Una señal del monedero solicita créditos reales a Ondal. La equivalencia multiplica el valor
            por moneda del servidor. El filtro evita contar dos veces un rebote del mismo monedero.
          </p>
          <div className="tk-campos">
            {([1, 2] as const).map((m) => (
              <Lista
                key={m}
                etiqueta={`Monedero ${m} · monedas por señal`}
                valor={m === 1 ? teclado.monedero1Unidades : teclado.monedero2Unidades}
                opciones={[1, 2, 3, 4, 5, 10, 20].map((n) => [n, `${n} ${n === 1 ? 'moneda' : 'monedas'}`])}
                disabled={guardando}
                onChange={(n) =>
                  void guardar(m === 1 ? { ...teclado, monedero1Unidades: n } : { ...teclado, monedero2Unidades: n })
                }
              />
            ))}
            <Lista
              etiqueta="Tiempo mínimo entre señales del mismo monedero"
              valor={teclado.intervaloMonedero}
              opciones={[100, 150, 250, 500, 750, 1000].map((n) => [n, `${n} ms`])}
              disabled={guardando}
              onChange={(n) => void guardar({ ...teclado, intervaloMonedero: n })}
            />
          </div>
          <p className="aj-pie-nota">
            Cerrar, apagar y restablecer siempre muestran confirmación. VIP conserva el precio normal por canción y se cobra
            cuando empieza a reproducirse.
          </p>
        </section>
      )}

      {pestana === 'prueba' && (
        <section className="aj-card tk-panel" role="tabpanel" aria-labelledby="tk-pestana-prueba">
          <div className={`tk-prueba${probando ? ' activo' : ''}`}>
            <Icono nombre="keyboard" />
            <div>
              <h3>{probando ? 'Escuchando tu teclado' : 'Prueba los controles del gabinete'}</h3>
              <p>
                {probando
                  ? 'Las teclas se registran aquí y no ejecutan acciones. Escape termina la prueba.'
                  : 'Revisa la tecla, el código físico y la acción asociada. Puedes probar monederos sin agregar créditos.'}
              </p>
            </div>
            <button
              type="button"
              className="aj-btn aj-btn-primario"
              onClick={(e) => {
                if (probando) {
                  setProbando(false);
                } else {
                  regresarFoco.current = e.currentTarget;
                  setProbando(true);
                }
              }}
            >
              <Icono nombre={probando ? 'stop-circle' : 'play-circle'} /> <span>{probando ? 'Terminar prueba' : 'Iniciar prueba'}</span>
            </button>
          </div>
          <div className="tk-registro-cabecera">
            <h3>Últimas señales</h3>
            <button type="button" className="aj-btn" onClick={() => setRegistro([])}>
              <Icono nombre="trash" /> <span>Limpiar registro</span>
            </button>
          </div>
          <ul className="tk-registro" aria-live="polite">
            {registro.length === 0 && <li className="aj-vacio-linea">Todavía no se han recibido señales.</li>}
            {registro.map((r, i) => (
              <li key={`${r.id}-${i}`}>
                <kbd>{r.tecla}</kbd>
                <strong>{r.accion}</strong>
                <small>
                  {r.codigo}
                  {r.repetida ? ' · repetición automática' : ' · pulsación'}
                </small>
              </li>
            ))}
          </ul>
        </section>
      )}

      {accionAsignando && (
        <div className="tk-captura-fondo" onClick={terminarCaptura}>
          <div
            className="tk-captura"
            role="dialog"
            aria-modal="true"
            aria-labelledby="tk-captura-titulo"
            onClick={(e) => e.stopPropagation()}
          >
            <span className="tk-captura-icono">
              <Icono nombre="keyboard" />
            </span>
            <span className="aj-ceja">ASIGNAR CONTROL</span>
            <h2 id="tk-captura-titulo">Presiona la tecla o combinación</h2>
            <p>{accionAsignando.nombre}</p>
            <span className="tk-puntos" aria-hidden="true">
              <span />
              <span />
              <span />
            </span>
            {esError && mensaje && (
              <p className="tk-error" role="alert">
                {mensaje}
              </p>
            )}
            <button type="button" className="aj-btn" autoFocus onClick={terminarCaptura}>
              Cancelar · Esc
            </button>
          </div>
        </div>
      )}

      {confirmando && (
        <ConfirmarRestaurar
          onCancelar={() => setConfirmando(false)}
          onRestaurar={() => {
            setConfirmando(false);
            void guardar({ ...teclado, asignaciones: {} });
          }}
        />
      )}
    </div>
  );
}

function Lista({
  etiqueta, valor, opciones, disabled, onChange,
}: {
  etiqueta: string;
  valor: number;
  opciones: [number, string][];
  disabled: boolean;
  onChange: (n: number) => void;
}) {
  return (
    <label className="aj-campo">
      <span>{etiqueta}</span>
      <select value={valor} disabled={disabled} onChange={(e) => onChange(Number(e.target.value))}>
        {opciones.map(([n, t]) => (
          <option key={n} value={n}>
            {t}
          </option>
        ))}
      </select>
    </label>
  );
}

function ConfirmarRestaurar({ onCancelar, onRestaurar }: { onCancelar: () => void; onRestaurar: () => void }) {
  const cancelar = useRef<HTMLButtonElement>(null);
  const restaurar = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    cancelar.current?.focus();
  }, []);
  const alTeclear = (e: EventoTecla) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCancelar();
    } else if (e.key === 'Tab') {
      e.preventDefault();
      const otro = document.activeElement === cancelar.current ? restaurar.current : cancelar.current;
      otro?.focus();
    }
  };
  return (
    <div className="tk-captura-fondo" onClick={onCancelar}>
      <div
        className="tk-captura tk-confirmar"
        role="alertdialog"
        aria-modal="true"
        aria-label="Restaurar teclas"
        onClick={(e) => e.stopPropagation()}
        onKeyDown={alTeclear}
      >
        <span className="tk-captura-icono">
          <Icono nombre="arrow-counterclockwise" />
        </span>
        <h2>¿Restaurar las teclas originales?</h2>
        <p>Se conservan las equivalencias de los monederos y las opciones de comportamiento.</p>
        <div className="aj-botones centrados">
          <button type="button" className="aj-btn" ref={cancelar} onClick={onCancelar}>
            Cancelar
          </button>
          <button type="button" className="aj-btn aj-btn-primario" ref={restaurar} onClick={onRestaurar}>
            Restaurar
          </button>
        </div>
      </div>
    </div>
  );
}
