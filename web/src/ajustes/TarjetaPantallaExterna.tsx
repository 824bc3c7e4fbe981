import { useCallback, useEffect, useState } from 'react';
import { textoDeError } from '../comun/errores';
import { enAplicacion } from '../comun/plataforma';
import { usarSondeo } from '../comun/usarSondeo';
import {
  pantallaAbierta,
  pantallaAbrir,
  pantallaCerrar,
  pantallasListar,
  type EntradaPantalla,
} from '../pantalla/ventanaPantalla';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { CampoLista } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { Aviso } from './usarEdicion';

export const SONDEO_VENTANA_MS = 2000;
export const TEXTO_ABIERTA =
  'Ventana de video abierta. Vuelve al catálogo para elegir canciones; el audio sale de este equipo.';
export const TEXTO_CERRADA = 'La ventana de video está cerrada.';

type Tarea = 'buscar' | 'abrir' | 'cerrar';

interface Props {
  ajustes: Pick<Ajustes, 'pantallaExterna'>;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

// The kept choice when it is a listed monitor other than the jukebox's own, else the first such.
function eleccionValida(salidas: EntradaPantalla[], seleccion: string): string {
  if (salidas.some((s) => s.id === seleccion && !s.actual)) return seleccion;
  return salidas.find((s) => !s.actual)?.id ?? '';
}

// "Video en pantalla externa": the operator picks a monitor and opens, moves or closes the
// external video window there; the choice is kept in the settings for the next start.
export function TarjetaPantallaExterna({ ajustes, onGuardar }: Props) {
  const [salidas, setSalidas] = useState<EntradaPantalla[]>([]);
  const [seleccion, setSeleccion] = useState(ajustes.pantallaExterna ?? '');
  const [aviso, setAviso] = useState<Aviso | null>(null);
  // One action at a time.
  const { enCurso: ocupado, correr, montada } = usarUnaTarea<Tarea>();
  const [abierta, setAbierta] = useState(false);

  const fallo = (e: unknown) => {
    if (montada()) setAviso({ texto: textoDeError(e), tipo: 'error' });
  };

  const refrescar = useCallback(
    () =>
      correr('buscar', async () => {
        setAviso(null);
        try {
          const [lista, hay] = await Promise.all([pantallasListar(), pantallaAbierta()]);
          if (!montada()) return;
          setSalidas(lista);
          setAbierta(hay);
          setSeleccion((s) => eleccionValida(lista, s));
        } catch (e) {
          if (montada()) setAviso({ texto: textoDeError(e), tipo: 'error' });
        }
      }),
    [correr, montada],
  );

  useEffect(() => {
    void refrescar();
  }, [refrescar]);
  // The window may be closed from elsewhere (Escape on it): the pill follows.
  usarSondeo('ventana', { cada: SONDEO_VENTANA_MS }, (vigente) => {
    pantallaAbierta()
      .then((hay) => {
        if (vigente()) setAbierta(hay);
      })
      .catch(() => {});
  });

  const abrir = () =>
    correr('abrir', async () => {
      setAviso(null);
      try {
        await pantallaAbrir(seleccion);
        if (!montada()) return;
        setAbierta(true);
        await onGuardar({ pantallaExterna: seleccion });
        if (montada()) setAviso({ texto: TEXTO_ABIERTA, tipo: 'exito' });
      } catch (e) {
        fallo(e);
      }
    });

  const cerrar = () =>
    correr('cerrar', async () => {
      setAviso(null);
      try {
        await pantallaCerrar();
        if (!montada()) return;
        setAbierta(false);
        setAviso({ texto: TEXTO_CERRADA, tipo: 'exito' });
      } catch (e) {
        fallo(e);
      }
    });

  const disponibles = salidas.filter((s) => !s.actual).length;
  const elegible = salidas.some((s) => s.id === seleccion && !s.actual);
  const pildora = (
    <span className={`aj-pildora${abierta ? ' exito' : ''}`} id="pe-estado">
      {abierta && <span className="aj-punto" aria-hidden="true" />}
      {abierta ? 'Ventana abierta' : 'Ventana cerrada'}
    </span>
  );

  return (
    <TarjetaAjuste
      titulo="Video en pantalla externa"
      texto="El catálogo queda contigo. El video y el karaoke, en otra pantalla."
      icono="display"
      clase="pe-tarjeta"
      id="tarjeta-pantalla-externa"
      extra={pildora}
    >
      <div className={`pe-diagrama${abierta ? ' abierta' : ''}`} aria-hidden="true">
        <div className="pe-monitor">
          <Icono nombre="music-note-list" />
          <strong>Tu cantarel</strong>
          <small>Catálogo y controles</small>
        </div>
        <Icono nombre="arrow-right" clase="pe-flecha" />
        <div className="pe-monitor pe-externo">
          <Icono nombre="film" />
          <strong>Pantalla externa</strong>
          <small>Video y karaoke</small>
        </div>
      </div>

      <CampoLista
        etiqueta="Pantalla de salida"
        id="pe-salida"
        valor={seleccion}
        opciones={[
          ['', 'Selecciona una pantalla'],
          ...salidas.map((s) => [s.id, s.actual ? `${s.nombre} (pantalla de la cantarel)` : s.nombre] as const),
        ]}
        desactivadas={new Set(salidas.filter((s) => s.actual).map((s) => s.id))}
        ocupado={ocupado !== ''}
        onChange={setSeleccion}
      />

      {/* While an action runs every control keeps its place and the focus (comun/ocupado.ts);
          "Cerrar video" too once the window it closed is gone. */}
      <div className="aj-botones">
        <button
          type="button"
          id="pe-abrir"
          className="aj-btn aj-btn-primario"
          disabled={!elegible}
          {...propsOcupado(ocupado !== '', ocupado === 'abrir')}
          onClick={() => void abrir()}
        >
          {ocupado === 'abrir' ? (
            <>
              <Icono nombre="arrow-repeat" clase="girando" /> <span>Abriendo…</span>
            </>
          ) : (
            <>
              <Icono nombre="box-arrow-up-right" /> <span>{abierta ? 'Aplicar pantalla' : 'Abrir video'}</span>
            </>
          )}
        </button>
        <button
          type="button"
          id="pe-cerrar"
          className="aj-btn"
          {...propsOcupado(ocupado !== '' || !abierta, ocupado === 'cerrar')}
          onClick={() => void cerrar()}
        >
          <Icono nombre={ocupado === 'cerrar' ? 'arrow-repeat' : 'x-circle'} clase={ocupado === 'cerrar' ? 'girando' : ''} />{' '}
          <span>Cerrar video</span>
        </button>
      </div>

      <div className="pe-resumen">
        <span className="aj-pildora" id="pe-disponibles">
          {enAplicacion() ? `${disponibles} salida(s) disponible(s)` : 'Vista en navegador'}
        </span>
        <span>La pausa, el avance y los cambios de canción se sincronizan. El audio se reproduce desde la cantarel.</span>
        <button
          type="button"
          className="aj-enlace"
          id="pe-actualizar"
          {...propsOcupado(ocupado !== '', ocupado === 'buscar')}
          onClick={() => void refrescar()}
        >
          <Icono nombre="arrow-clockwise" clase={ocupado === 'buscar' ? 'girando' : ''} /> Actualizar pantallas
        </button>
      </div>

      <MensajeTarjeta aviso={aviso} />

      <div className="aj-nota-caja">
        <Icono nombre="info-circle" />
        <div>
          <strong>Prepara la pantalla antes de abrir el video</strong>
          <p>
            Conecta un monitor o TV, activa el escritorio extendido en el sistema y actualiza la lista. Selecciona una
            pantalla distinta de la que usas para la cantarel.
          </p>
          <p>Escape cierra la ventana de video. La selección del monitor se guarda para la próxima vez.</p>
        </div>
      </div>
    </TarjetaAjuste>
  );
}
