import { useCallback, useEffect, useRef, useState } from 'react';
import { permisosOperacion } from '../puente/sistema';
import { falloParaInvitado } from '../comun/errores';
import { usarDialogo } from '../comun/usarDialogo';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { EVENTO_ABRIR_PERMISOS, eventoEscuchar } from '../comun/eventos';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { EstadoPermiso, EstadoPermisos } from '../tipos/sistema';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { tecladoEfectivo } from '../teclado/teclas';
import '../comun/dialogo.css';
import './permisos.css';

export interface PropsDialogoPermisos {
  ajustes: Ajustes | null;
  onGuardar: (parcial: AjustesParciales) => Promise<void>;
}

export interface FilaPermiso {
  clave: string;
  icono: string;
  nombre: string;
  para: string;
}

// The device permissions the jukebox may use, in the order the dialog lists them.
export const permisosEquipo: readonly FilaPermiso[] = [
  {
    clave: 'ubicacion',
    icono: 'geo-alt',
    nombre: 'Ubicación',
    para: 'Mostrar las redes Wi-Fi cercanas y, si lo activas, compartir la ubicación del equipo con tu panel.',
  },
  {
    clave: 'redes_cercanas',
    icono: 'wifi',
    nombre: 'Redes Wi-Fi cercanas',
    para: 'Detectar y conectarte a redes Wi-Fi desde la cantarel (Android 13 o superior).',
  },
  {
    clave: 'bluetooth',
    icono: 'bluetooth',
    nombre: 'Bluetooth y dispositivos cercanos',
    para: 'Conectar bocinas, audífonos o teclados por Bluetooth (Android 12 o superior).',
  },
  { clave: 'archivos', icono: 'folder2-open', nombre: 'Archivos y medios', para: 'Leer la música y los videos guardados en este equipo.' },
  { clave: 'camara', icono: 'camera', nombre: 'Cámara', para: 'Reservada para escanear códigos QR. Todavía no se usa.' },
  { clave: 'microfono', icono: 'mic', nombre: 'Micrófono', para: 'Reservado para karaoke con micrófono. Todavía no se usa.' },
  {
    clave: 'notificaciones',
    icono: 'bell',
    nombre: 'Notificaciones',
    para: 'Avisos del sistema, como cuando hay una actualización (Android 13 o superior).',
  },
];

export const etiquetasPermiso: Record<EstadoPermiso, string> = {
  concedido: 'Concedido',
  denegado: 'Sin permiso',
  no_aplica: 'No aplica',
};

export const TEXTO_NEGADO_ANTES =
  'Android no mostró la solicitud (ya la negaste antes). Usa «Abrir ajustes de la app» para concederlo.';

// A permission the reply leaves out is one nobody granted.
const estadoDe = (estados: EstadoPermisos | null, clave: string): string => estados?.[clave] ?? 'denegado';

// The first-steps dialog of the device permissions. It asks once by itself, on the first start,
// and opens only when something can still be granted; on this platform nothing applies, so it
// records the question as settled and opens only when asked (the device card, a remote command).
export function DialogoPermisos({ ajustes, onGuardar }: PropsDialogoPermisos) {
  const [abierto, setAbierto] = useState(false);
  const [estados, setEstados] = useState<EstadoPermisos | null>(null);
  // The permission being asked.
  const [pidiendo, setPidiendo] = useState('');
  // One request at a time; with "todos" ("Permitir todo") that button is the busy one.
  const { enCurso, correr, ocupada } = usarUnaTarea<'uno' | 'todos'>();
  const [error, setError] = useState('');
  const revisado = useRef(false);
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;
  const refGuardar = useRef(onGuardar);
  refGuardar.current = onGuardar;

  // A failed save is ignored: the question comes again at the next start.
  const marcarPreguntado = useCallback(() => {
    if (refAjustes.current?.permisosPreguntados === false) refGuardar.current({ permisosPreguntados: true }).catch(() => {});
  }, []);

  // The automatic check: once per mount, and only until the question was settled.
  useEffect(() => {
    if (!ajustes || revisado.current || ajustes.permisosPreguntados !== false) return;
    revisado.current = true;
    permisosOperacion('permisos_estado')
      .then((r) => {
        setEstados(r);
        const valores = Object.values(r ?? {});
        if (valores.some((v) => v !== 'no_aplica') && valores.includes('denegado')) setAbierto(true);
        else marcarPreguntado();
      })
      .catch(() => {});
  }, [ajustes, marcarPreguntado]);

  const consultar = () => {
    permisosOperacion('permisos_estado')
      .then(setEstados)
      .catch((e: unknown) => setError(falloParaInvitado(e)));
  };
  const refConsultar = useRef(consultar);
  refConsultar.current = consultar;

  useEffect(
    () =>
      eventoEscuchar(EVENTO_ABRIR_PERMISOS, () => {
        setAbierto(true);
        refConsultar.current();
      }),
    [],
  );

  useEffect(() => {
    if (!abierto) return;
    const alVolver = () => {
      if (document.visibilityState === 'visible') refConsultar.current();
    };
    document.addEventListener('visibilitychange', alVolver);
    return () => document.removeEventListener('visibilitychange', alVolver);
  }, [abierto]);

  const cerrar = () => {
    if (ocupada()) return;
    setAbierto(false);
    marcarPreguntado();
  };
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, cerrar, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, tecladoEfectivo(refAjustes.current), 'orden'),
  });

  // One permission, within the caller's task.
  const pedirUno = async (clave: string) => {
    setPidiendo(clave);
    setError('');
    try {
      const r = await permisosOperacion('permiso_pedir', clave);
      setEstados(r);
      if (r?.[clave] === 'denegado') setError(TEXTO_NEGADO_ANTES);
    } catch (e) {
      setError(falloParaInvitado(e));
    } finally {
      setPidiendo('');
    }
  };

  const pedir = (clave: string) => void correr('uno', () => pedirUno(clave));

  const pedirTodos = () => {
    // The rows as shown when the button was pressed.
    const faltan = permisosEquipo
      .map((p) => p.clave)
      .filter((c) => !['no_aplica', 'concedido'].includes(estadoDe(estados, c)));
    void correr('todos', async () => {
      for (const clave of faltan) await pedirUno(clave);
    });
  };

  const ajustesApp = () => {
    if (ocupada()) return;
    setError('');
    permisosOperacion('permisos_app').catch((e: unknown) => setError(falloParaInvitado(e)));
  };

  if (!abierto) return null;
  // While a request runs every button keeps its place and the focus, taking no press
  // (comun/ocupado.ts).
  const ocupado = enCurso !== '';
  const todos = enCurso === 'todos';
  const negados = permisosEquipo.filter((p) => estadoDe(estados, p.clave) === 'denegado').length;

  return (
    <div className="rk-capa perm-capa" data-skin={ajustes?.skin} {...propsFondo}>
      <div ref={refPanel} className="rk-dialogo perm-modal" role="dialog" aria-modal="true" aria-labelledby="perm-titulo">
        <header className="rk-dialogo-cabecera">
          <div>
            <span className="rk-dialogo-ceja">PRIMEROS PASOS</span>
            <h2 id="perm-titulo">
              <i className="bi bi-shield-check" aria-hidden="true" /> Permisos del equipo
            </h2>
          </div>
          <button type="button" className="rk-dialogo-cerrar" aria-label="Cerrar" {...propsOcupado(ocupado)} onClick={cerrar}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </header>
        <p className="perm-intro">
          RukCantarel pide cada permiso solo para lo que se indica. Puedes concederlos ahora o después desde{' '}
          <strong>Ajustes → Equipo</strong>. Tu bar ve aquí mismo en el panel cuáles están concedidos; nunca se envían
          archivos, fotos ni audio.
        </p>
        <ul className="perm-lista">
          {permisosEquipo.map((p) => {
            const estado = estadoDe(estados, p.clave);
            return (
              <li key={p.clave} className={`perm-fila ${estado}`}>
                <i className={`bi bi-${p.icono} perm-icono`} aria-hidden="true" />
                <span className="perm-texto">
                  <strong>{p.nombre}</strong>
                  <small>{p.para}</small>
                </span>
                {estado === 'concedido' ? (
                  <span className="perm-estado">
                    <i className="bi bi-check-lg" aria-hidden="true" /> {etiquetasPermiso.concedido}
                  </span>
                ) : estado === 'no_aplica' ? (
                  <span className="perm-estado">{etiquetasPermiso.no_aplica}</span>
                ) : (
                  <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado, pidiendo === p.clave)} onClick={() => pedir(p.clave)}>
                    {pidiendo === p.clave ? 'Pidiendo…' : 'Permitir'}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
        {error && (
          <p className="rk-dialogo-error" role="alert">
            {error}
          </p>
        )}
        <footer className="perm-pie">
          <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado)} onClick={ajustesApp}>
            Abrir ajustes de la app ↗
          </button>
          {negados > 0 && (
            <button type="button" className="rk-dialogo-btn primario" {...propsOcupado(ocupado, todos)} onClick={pedirTodos}>
              Permitir todo ({negados})
            </button>
          )}
          <button type="button" className="rk-dialogo-btn" {...propsOcupado(ocupado)} onClick={cerrar}>
            {negados > 0 ? 'Ahora no' : 'Listo'}
          </button>
        </footer>
      </div>
    </div>
  );
}
