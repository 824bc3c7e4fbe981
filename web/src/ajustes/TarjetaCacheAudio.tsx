import { useEffect, useState } from 'react';
import { TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { audioCacheEstado, audioCacheVaciar } from '../puente/stream';
import type { EstadoCacheAudio } from '../tipos/descargas';
import { enAplicacion } from '../comun/plataforma';
import { numeroEsMx } from '../comun/formato';
import { textoTamano } from '../descargas/almacenDescargas';

// "Música sin internet": the tracks that stayed after playing whole. Downloads are not here;
// they have their own section and never leave by themselves.
export function TarjetaCacheAudio() {
  const [estado, setEstado] = useState<EstadoCacheAudio | null>(null);
  const { enCurso, correr } = usarUnaTarea<'vaciar'>();
  const vaciando = enCurso === 'vaciar';

  useEffect(() => {
    if (!enAplicacion()) return;
    let vivo = true;
    audioCacheEstado()
      .then((e) => {
        if (vivo) setEstado(e);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);

  const vaciar = () =>
    correr('vaciar', async () => {
      try {
        await audioCacheVaciar();
        setEstado(await audioCacheEstado());
      } catch {
        // The card keeps what it showed.
      }
    });

  let texto: string;
  if (!estado) texto = 'Disponible en la app instalada.';
  else if (estado.canciones > 0)
    texto = `${numeroEsMx(estado.canciones)} canciones guardadas (${textoTamano(estado.bytes, false)}). Se conservan las más recientes hasta 1.5 GB.`;
  else texto = 'Todavía no hay canciones guardadas: se irán guardando solas mientras suena la cantarel.';

  return (
    <TarjetaAjuste
      titulo="Música sin internet"
      texto="Las canciones que ya sonaron completas se guardan en este equipo y se tocan aunque se caiga el internet."
      icono="cloud-slash"
      id="aj-cache-audio"
    >
      <p className="aj-parrafo" id="cache-audio-estado">
        {texto}
      </p>
      <p className="aj-pie-nota">
        Si no hay internet al abrir la app, se usa el último catálogo descargado. Los créditos y pedidos por QR necesitan
        conexión.
      </p>
      <div className="aj-botones">
        <button
          type="button"
          id="cache-audio-vaciar"
          className="aj-btn aj-btn-peligro"
          disabled={!estado}
          {...propsOcupado(vaciando || estado?.canciones === 0, vaciando)}
          onClick={() => void vaciar()}
        >
          <Icono nombre={vaciando ? 'arrow-repeat' : 'trash3'} clase={vaciando ? 'girando' : ''} /> Borrar canciones guardadas
        </button>
      </div>
    </TarjetaAjuste>
  );
}
