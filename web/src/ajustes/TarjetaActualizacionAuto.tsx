import { useEffect, useState } from 'react';
import { TarjetaAjuste } from './componentes';
import { FilaInterruptor } from '../comun/campos';
import { actualizacionNocturna, fijarActualizacionNocturna } from '../actualizaciones/usarActualizacion';
import { esAndroid } from '../puente/equipo';
import { pantallasInalambricas } from '../puente/sistema';

const ANDROID_DESATENDIDA = 'Este Android permite instalar sin pulsar nada.';
const ANDROID_CON_TOQUE =
  'En este Android el sistema pide confirmar la instalación con un toque; la app deja todo descargado y listo.';

// "Actualización automática": the night update's switch, kept in the page's local storage and
// read afresh by the update hook at each of its ticks.
export function TarjetaActualizacionAuto() {
  const [activa, setActiva] = useState(actualizacionNocturna);
  const [notaAndroid, setNotaAndroid] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    void esAndroid().then((android) => {
      if (!android) return;
      void pantallasInalambricas('capacidades')
        .then((e) => e.instalacionDesatendida === true)
        .catch(() => false)
        .then((sola) => {
          if (vivo) setNotaAndroid(sola ? ANDROID_DESATENDIDA : ANDROID_CON_TOQUE);
        });
    });
    return () => {
      vivo = false;
    };
  }, []);

  const cambiar = (valor: boolean) => {
    setActiva(valor);
    fijarActualizacionNocturna(valor);
  };

  return (
    <TarjetaAjuste
      titulo="Actualización automática"
      texto="Descarga las versiones nuevas de madrugada (3:00 a 6:00) y las instala cuando no hay música sonando."
      icono="arrow-repeat"
      id="aj-actualizacion-auto"
    >
      <FilaInterruptor
        titulo="Actualizar sola de madrugada"
        texto="Sin ventanas ni avisos durante el servicio del local."
        activo={activa}
        onChange={cambiar}
      />
      {notaAndroid && <p className="aj-pie-nota">{notaAndroid}</p>}
    </TarjetaAjuste>
  );
}
