import { useEffect, useState } from 'react';
import { AvisoAjustes, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { propsOcupado } from '../comun/ocupado';
import type { EstadoActualizacion } from '../actualizaciones/usarActualizacion';
import { EVENTO_COMPROBAR_VERSION, eventoEmitir } from '../comun/eventos';
import { versionApp } from '../shell';

type PropsTarjeta = Pick<EstadoActualizacion, 'consulta' | 'error' | 'mensaje' | 'fase'>;

const OCUPADA = new Set(['comprobando', 'descargando', 'cancelando', 'abriendo']);

// The running version as the program reports it, for the line shown before any check answers.
function usarVersionPrograma(): string {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let vivo = true;
    versionApp()
      .then((v) => {
        if (vivo && typeof v === 'string') setVersion(v);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);
  return version;
}

// "Actualizaciones de RukCantarel": the installed version, the last check's outcome and one
// button that asks the update hook to check (or to show the downloaded update).
export function TarjetaActualizaciones({ consulta, error, mensaje, fase }: PropsTarjeta) {
  const programa = usarVersionPrograma();
  const instalada = consulta?.versionActual ?? programa;
  const etiqueta =
    fase === 'comprobando'
      ? 'Comprobando…'
      : fase === 'lista'
        ? 'Abrir actualización descargada'
        : 'Comprobar actualizaciones';
  return (
    <TarjetaAjuste
      titulo="Actualizaciones de RukCantarel"
      texto="Se comprueba al iniciar y cada seis horas. La descarga sólo comienza cuando tú la aceptas."
      icono="cloud-arrow-down"
      id="aj-actualizaciones"
    >
      <p className="aj-parrafo" id="act-version-instalada">
        Versión instalada · {instalada}
      </p>
      {error && <AvisoAjustes aviso={{ tipo: 'error', texto: error }} />}
      {mensaje && <AvisoAjustes aviso={{ tipo: 'info', texto: mensaje }} />}
      <div className="aj-botones">
        <button
          type="button"
          id="act-comprobar"
          className="aj-btn aj-btn-primario"
          {...propsOcupado(OCUPADA.has(fase), fase === 'comprobando')}
          onClick={() => eventoEmitir(EVENTO_COMPROBAR_VERSION)}
        >
          <Icono nombre="arrow-clockwise" clase={fase === 'comprobando' ? 'girando' : ''} /> {etiqueta}
        </button>
      </div>
    </TarjetaAjuste>
  );
}
