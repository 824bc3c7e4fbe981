import { useEffect, useMemo, useState } from 'react';
import { accionesTeclado, type IdAccion } from '../teclado/acciones';
import { combinacionTecla, nombreTecla, tecladoEfectivo, teclasAsignadas } from '../teclado/teclas';
import { textoDeError } from '../comun/errores';
import { AvisoAjustes } from './componentes';
import { Icono } from '../comun/Icono';
import { accionDeCombinacion, registrarPrueba, validarAsignacion, type EntradaPrueba } from './asignacionTeclas';
import { usarCapturaTeclas } from './usarCapturaTeclas';
import { VentanaTeclas } from './VentanaTeclas';
import { usarEdicion } from './usarEdicion';
import { PestanaTeclasAsignar } from './PestanaTeclasAsignar';
import { PestanaTeclasComportamiento } from './PestanaTeclasComportamiento';
import { PestanaTeclasPrueba } from './PestanaTeclasPrueba';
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

// The keyboard card: one tab each to assign keys, set their behaviour and test them. A key
// is captured for an assignment or for the test log, and every change is saved whole.
export function TarjetaTeclas({ ajustes, onGuardar }: Props) {
  const [teclado, setTeclado] = useState<Teclado>(() => tecladoEfectivo(ajustes));
  const [pestana, setPestana] = useState<Pestana>('teclas');
  const [asignando, setAsignando] = useState<IdAccion | null>(null);
  const [probando, setProbando] = useState(false);
  const [busqueda, setBusqueda] = useState('');
  const [registro, setRegistro] = useState<EntradaPrueba[]>([]);
  const { aviso, fijarAviso, accionEnCurso, ejecutarAccion, montada } = usarEdicion(ajustes, onGuardar);
  const guardando = accionEnCurso !== '';

  const tecladoGuardado = ajustes.teclado;
  useEffect(() => {
    setTeclado(tecladoEfectivo({ teclado: tecladoGuardado }));
  }, [tecladoGuardado]);

  const asignadas = useMemo(() => teclasAsignadas(teclado), [teclado]);
  const conTecla = accionesTeclado.filter((a) => asignadas[a.id]).length;

  // Each save is named after the control that started it (accionEnCurso), which says it is busy
  // and keeps the focus meanwhile.
  const guardar = (nuevo: Teclado, control: string) =>
    void ejecutarAccion(control, async () => {
      try {
        await onGuardar({ teclado: nuevo });
      } catch (e) {
        throw `No se guardó el cambio: ${textoDeError(e)}`;
      }
      if (!montada()) return;
      setTeclado(nuevo);
      fijarAviso({ texto: 'Configuración de teclas guardada.', tipo: 'exito' });
    });

  const terminarCaptura = () => {
    setAsignando(null);
    setProbando(false);
  };

  const alTeclear = (e: KeyboardEvent) => {
    const combinacion = combinacionTecla(e);
    if (!combinacion) return;
    if (asignando == null) {
      const entrada = {
        id: e.timeStamp,
        tecla: nombreTecla(combinacion),
        codigo: e.code,
        repetida: e.repeat,
        accion: accionDeCombinacion(combinacion, teclado),
      };
      setRegistro((r) => registrarPrueba(r, entrada));
      return;
    }
    if (e.repeat) return;
    const motivo = validarAsignacion(combinacion, asignando, teclado);
    if (motivo) {
      fijarAviso({ texto: motivo, tipo: 'error' });
      return;
    }
    setAsignando(null);
    guardar({ ...teclado, asignaciones: { ...teclado.asignaciones, [asignando]: combinacion } }, `asignar:${asignando}`);
  };

  const volverAlTerminar = usarCapturaTeclas(asignando != null || probando, alTeclear, terminarCaptura);

  const empezarAsignacion = (accion: IdAccion, boton: HTMLElement) => {
    if (guardando) return;
    volverAlTerminar(boton);
    fijarAviso(null);
    setAsignando(accion);
  };

  const alternarPrueba = (boton: HTMLElement) => {
    if (probando) {
      setProbando(false);
    } else {
      volverAlTerminar(boton);
      setProbando(true);
    }
  };

  const cambiarPestana = (p: Pestana) => {
    terminarCaptura();
    fijarAviso(null);
    setPestana(p);
  };

  const accionAsignando = accionesTeclado.find((a) => a.id === asignando);

  return (
    <div className="tk">
      <section className="aj-card tk-resumen">
        <span className="aj-icono-caja aj-card-icono grande">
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

      <div className="aj-conmutador tk-pestanas" role="tablist" aria-label="Configuración de teclado">
        {PESTANAS.map((p) => (
          <button
            key={p.id}
            type="button"
            role="tab"
            id={`tk-pestana-${p.id}`}
            aria-selected={pestana === p.id}
            onClick={() => cambiarPestana(p.id)}
          >
            <Icono nombre={p.icono} /> {p.nombre}
          </button>
        ))}
      </div>

      {aviso && <AvisoAjustes aviso={aviso} />}

      {pestana === 'teclas' && (
        <PestanaTeclasAsignar
          asignadas={asignadas}
          busqueda={busqueda}
          onBuscar={setBusqueda}
          enCurso={accionEnCurso}
          onAsignar={empezarAsignacion}
          onQuitar={(accion) => guardar({ ...teclado, asignaciones: { ...teclado.asignaciones, [accion]: null } }, `quitar:${accion}`)}
          onRestaurar={() => guardar({ ...teclado, asignaciones: {} }, 'restaurar')}
        />
      )}
      {pestana === 'otros' && <PestanaTeclasComportamiento teclado={teclado} enCurso={accionEnCurso} onGuardar={guardar} />}
      {pestana === 'prueba' && (
        <PestanaTeclasPrueba probando={probando} registro={registro} onAlternar={alternarPrueba} onLimpiar={() => setRegistro([])} />
      )}

      {accionAsignando && (
        <VentanaTeclas rol="dialog" icono="keyboard" idTitulo="tk-captura-titulo" onCerrar={terminarCaptura}>
          <span className="aj-ceja">ASIGNAR CONTROL</span>
          <h2 id="tk-captura-titulo">Presiona la tecla o combinación</h2>
          <p>{accionAsignando.nombre}</p>
          <span className="tk-puntos" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          {aviso?.tipo === 'error' && (
            <p className="tk-error" role="alert">
              {aviso.texto}
            </p>
          )}
          <button type="button" className="aj-btn" autoFocus onClick={terminarCaptura}>
            Cancelar · Esc
          </button>
        </VentanaTeclas>
      )}
    </div>
  );
}
