import { useEffect, useState, type FormEvent } from 'react';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { CampoTexto, FilaInterruptor } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { Aviso } from './usarEdicion';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { EstadoPortadas, Portada } from '../tipos/portadas';
import { portadaBuscar, portadasEstado, portadasLimpiar } from '../puente/portadas';
import { EVENTO_PORTADAS_LIMPIADAS, eventoEmitir } from '../comun/eventos';
import { EnlaceExterno } from '../comun/EnlaceExterno';
import { textoDeError } from '../comun/errores';
import { baseLocalObtener, rutaCodificar } from '../reproductor/medios';
import { esPortada } from '../portadas/buscarPortadaEnPagina';
import { textoTipoPortada } from '../portadas/CreditosPortada';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

const ARTISTA_MUESTRA = 'Natalia Lafourcade';
const LARGO_MAXIMO = 180;

function megas(bytes: number): string {
  return (bytes / 1_048_576).toFixed(1);
}

// "Portadas y fotos automáticas": the online cover search switch, what the cover folder holds,
// its clearing, and a test search straight to the back end (no page cache, no announcement).
export function TarjetaPortadas({ ajustes, onGuardar }: Props) {
  const [estado, setEstado] = useState<EstadoPortadas | null>(null);
  // The action that runs, empty when none.
  const { enCurso, correr: correrTarea } = usarUnaTarea<'activas' | 'limpiar' | 'probar'>();
  const ocupada = enCurso !== '';
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const [artista, setArtista] = useState(ARTISTA_MUESTRA);
  const [album, setAlbum] = useState('');
  const [prueba, setPrueba] = useState<Portada | null>(null);
  const [base, setBase] = useState('');
  const activas = ajustes.portadasOnline !== false;

  useEffect(() => {
    let vivo = true;
    portadasEstado()
      .then((e) => {
        if (vivo) setEstado(e);
      })
      .catch(() => {});
    baseLocalObtener()
      .then((b) => {
        if (vivo && typeof b === 'string') setBase(b);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);

  // One action at a time; on success the figures are read again, on failure they stay.
  const correr = (nombre: 'activas' | 'limpiar' | 'probar', accion: () => Promise<string>) =>
    correrTarea(nombre, async () => {
      setAviso(null);
      try {
        const texto = await accion();
        setAviso({ texto, tipo: 'exito' });
        try {
          setEstado(await portadasEstado());
        } catch {
          // The figures of the last reading stay.
        }
      } catch (e) {
        setAviso({ texto: textoDeError(e), tipo: 'error' });
      }
    });

  const cambiarActivas = (si: boolean) =>
    void correr('activas', async () => {
      await onGuardar({ portadasOnline: si });
      return si ? 'Búsqueda de portadas activada.' : 'Búsqueda de portadas desactivada.';
    });

  const limpiar = () =>
    void correr('limpiar', async () => {
      await portadasLimpiar();
      eventoEmitir(EVENTO_PORTADAS_LIMPIADAS);
      setPrueba(null);
      return 'Caché de imágenes eliminada.';
    });

  const probar = (e: FormEvent) => {
    e.preventDefault();
    void correr('probar', async () => {
      const r = await portadaBuscar(artista.trim(), album.trim());
      const hallada = esPortada(r) ? r : null;
      setPrueba(hallada);
      return hallada
        ? 'Imagen encontrada y guardada.'
        : 'No hay una imagen con coincidencia suficiente. Se usará la portada predeterminada.';
    });
  };

  const bytes = estado?.bytes ?? 0;
  return (
    <TarjetaAjuste
      titulo="Portadas y fotos automáticas"
      texto="Imágenes de artistas y álbumes cuando falta una portada en tu biblioteca."
      icono="image"
      id="aj-portadas"
      extra={<span className="aj-etiqueta-neutra">Sin clave API</span>}
    >
      <FilaInterruptor
        titulo="Buscar imágenes en Internet"
        texto="Se envían el nombre del artista y el álbum. Las portadas de tu música tienen prioridad."
        activo={activas}
        ocupado={ocupada}
        enCurso={enCurso === 'activas'}
        onChange={cambiarActivas}
      />
      <ul className="aj-portadas-servicios">
        <li>
          <strong>Wikimedia Commons</strong>
          <small>Fotos de artistas con autor y licencia</small>
        </li>
        <li>
          <strong>MusicBrainz + Cover Art Archive</strong>
          <small>Portadas de álbumes, incluso cuando la canción no trae el nombre del álbum</small>
        </li>
      </ul>
      <div className="aj-portadas-cache">
        <div>
          <strong id="portadas-imagenes">{estado?.imagenes ?? 0} imágenes guardadas</strong>
          <small id="portadas-megas">{megas(bytes)} MB · Se reutilizan sin conexión · Límite de 150 MB</small>
        </div>
        <button
          type="button"
          id="portadas-limpiar"
          className="aj-btn aj-btn-peligro"
          {...propsOcupado(ocupada || bytes === 0, enCurso === 'limpiar')}
          onClick={limpiar}
        >
          <Icono nombre={enCurso === 'limpiar' ? 'arrow-repeat' : 'trash3'} clase={enCurso === 'limpiar' ? 'girando' : ''} />{' '}
          Limpiar caché de portadas
        </button>
      </div>
      {(estado?.esperaSegundos ?? 0) > 0 && (
        <p className="aj-pie-nota">
          El proveedor pidió una pausa. Se volverá a consultar más tarde; las imágenes guardadas siguen disponibles.
        </p>
      )}
      <form className="aj-portadas-prueba" onSubmit={probar} aria-label="Probar una búsqueda">
        <h3>Probar una búsqueda</h3>
        <CampoTexto etiqueta="Artista" valor={artista} onChange={setArtista} required maxLength={LARGO_MAXIMO} />
        <CampoTexto
          etiqueta="Álbum (opcional)"
          valor={album}
          onChange={setAlbum}
          maxLength={LARGO_MAXIMO}
          placeholder="Nombre exacto del álbum"
        />
        <div className="aj-botones">
          <button type="submit" className="aj-btn" disabled={!activas} {...propsOcupado(ocupada, enCurso === 'probar')}>
            <Icono nombre="search" /> {ocupada ? 'Consultando…' : 'Buscar portada o foto'}
          </button>
        </div>
      </form>
      {prueba && (
        <div className="aj-portadas-resultado" id="portadas-resultado">
          {base && <img src={`${base}/${rutaCodificar(prueba.ruta)}`} alt={prueba.titulo} />}
          <div>
            <strong>{prueba.titulo}</strong>
            <span>
              {textoTipoPortada(prueba)} · {prueba.fuente}
            </span>
            <span>{prueba.autor}</span>
            <EnlaceExterno url={prueba.licenciaUrl}>{prueba.licencia}</EnlaceExterno>
            <EnlaceExterno url={prueba.pagina}>Ver fuente ↗</EnlaceExterno>
          </div>
        </div>
      )}
      <MensajeTarjeta aviso={aviso} />
      <p className="aj-pie-nota">
        Si el artista o álbum no tienen una imagen disponible, se conserva la imagen predeterminada. Los créditos de cada
        imagen se pueden consultar desde su botón de información.
      </p>
    </TarjetaAjuste>
  );
}
