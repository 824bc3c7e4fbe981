import { useRef, useState } from 'react';
import { abrirDialogo } from '../shell';
import { publicidadImportar } from '../puente/ajustes';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { CampoLista, CampoTexto, FilaInterruptor } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarEntregaFoco } from '../comun/usarEntregaFoco';
import { usarFocoTrasQuitar } from '../comun/usarFocoTrasQuitar';
import { usarEdicion } from './usarEdicion';
import { agregarImportados, comoPublicidades, MAXIMO_ANUNCIOS, moverAnuncio } from './listaPublicidad';
import { publicidadesPredeterminadas } from './predeterminados';
import type { Ajustes, AjustesParciales, Publicidad } from '../tipos/ajustes';
import { CarruselPublicidad, PiezaPublicidad } from '../publicidad/CarruselPublicidad';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

const INTERVALOS: readonly (readonly [number, string])[] = [3, 5, 8, 10, 15, 20, 30, 60].map((n) => [n, `${n} segundos`]);
const AJUSTES_IMAGEN: readonly (readonly [string, string])[] = [
  ['cover', 'Llenar el recuadro'],
  ['contain', 'Mostrar imagen completa'],
];

export function TarjetaPublicidad({ ajustes, onGuardar }: Props) {
  // Taken once: edits stay here until saved, whatever the record does meanwhile.
  const [lista, setLista] = useState<Publicidad[]>(() => (ajustes.publicidades ?? publicidadesPredeterminadas()).map((p) => ({ ...p })));
  const { aviso, fijarAviso, accionEnCurso, ejecutarAccion } = usarEdicion(ajustes, onGuardar);
  const ocupado = accionEnCurso !== '';
  const [sinGuardar, setSinGuardar] = useState(false);

  const operar = (nombre: string, trabajo: () => Promise<void>) => void ejecutarAccion(nombre, trabajo);
  const exito = (texto: string) => fijarAviso({ texto, tipo: 'exito' });

  // Named after the setting it saves, so that control says it is busy.
  const guardarAjuste = (parcial: AjustesParciales) =>
    operar(Object.keys(parcial)[0] ?? 'ajuste', async () => {
      await onGuardar(parcial);
      exito('Publicidad guardada en este equipo.');
    });

  const importar = () =>
    operar('importar', async () => {
      const elegidas = await abrirDialogo({
        multiple: true,
        title: 'Agregar publicidad',
        filters: [{ name: 'Imágenes', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] }],
      });
      if (elegidas == null) return;
      const rutas = Array.isArray(elegidas) ? elegidas : [elegidas];
      if (rutas.length === 0) return;
      const importados = comoPublicidades(await publicidadImportar(rutas));
      const resultado = agregarImportados(lista, importados);
      await onGuardar({ publicidades: resultado });
      setLista(resultado);
      setSinGuardar(false);
      exito('Imágenes importadas y guardadas.');
    });

  const guardarLista = () =>
    operar('lista', async () => {
      await onGuardar({ publicidades: lista });
      setSinGuardar(false);
      exito('Anuncios guardados.');
    });

  const editar = (nueva: Publicidad[]) => {
    setLista(nueva);
    setSinGuardar(true);
  };
  const cambiar = (i: number, cambio: Partial<Publicidad>) =>
    editar(lista.map((p, j) => (j === i ? conClave({ ...p, ...cambio }, p) : p)));

  // Each row is drawn under a key of its own slide, kept across edits, so a move carries the row
  // with its controls instead of drawing both rows anew (two slides may share an id).
  const claves = useRef({ mapa: new WeakMap<Publicidad, number>(), siguiente: 0 });
  const claveDe = (p: Publicidad) => {
    const { mapa } = claves.current;
    let n = mapa.get(p);
    if (n === undefined) mapa.set(p, (n = ++claves.current.siguiente));
    return n;
  };
  const conClave = (nuevo: Publicidad, de: Publicidad) => {
    claves.current.mapa.set(nuevo, claveDe(de));
    return nuevo;
  };

  // A row moved keeps the focus on the same button of the same slide; one removed hands it to
  // the same button of the row that takes its place, or to "Cargar imágenes" when none is left.
  const refLista = useRef<HTMLOListElement>(null);
  const refCargar = useRef<HTMLButtonElement>(null);
  const entregar = usarEntregaFoco(lista);
  const focoTrasQuitar = usarFocoTrasQuitar(refLista, '.ad-quitar', refCargar, lista);
  const mover = (i: number, paso: -1 | 1, boton: 'subir' | 'bajar') => {
    const clave = claveDe(lista[i]);
    entregar(() => refLista.current?.querySelector<HTMLElement>(`[data-anuncio="${clave}"] .ad-${boton}`));
    editar(moverAnuncio(lista, i, paso));
  };
  const quitar = (i: number) => {
    focoTrasQuitar(i);
    editar(lista.filter((_, j) => j !== i));
  };

  const vista = { ...ajustes, publicidades: lista };
  return (
    <>
      <TarjetaAjuste
        titulo="Publicidad del establecimiento"
        texto="Este carrusel ocupa el recuadro debajo de la portada. El video de la canción se muestra en la pantalla externa."
        icono="images"
      >
        <div className="ad-config-grid">
          <div className="ad-config">
            <FilaInterruptor
              titulo="Mostrar publicidad"
              texto="El carrusel aparece debajo de la portada."
              activo={ajustes.publicidadActiva !== false}
              ocupado={ocupado}
              enCurso={accionEnCurso === 'publicidadActiva'}
              onChange={(v) => guardarAjuste({ publicidadActiva: v })}
            />
            <CampoLista
              etiqueta="Tiempo por imagen"
              valor={ajustes.publicidadIntervalo || 8}
              opciones={INTERVALOS}
              ocupado={ocupado}
              enCurso={accionEnCurso === 'publicidadIntervalo'}
              onChange={(publicidadIntervalo) => guardarAjuste({ publicidadIntervalo })}
            />
            <CampoLista
              etiqueta="Ajuste de imagen"
              valor={ajustes.publicidadAjuste === 'contain' ? 'contain' : 'cover'}
              opciones={AJUSTES_IMAGEN}
              ocupado={ocupado}
              enCurso={accionEnCurso === 'publicidadAjuste'}
              onChange={(publicidadAjuste) => guardarAjuste({ publicidadAjuste })}
            />
          </div>
          <div className="ad-carrusel" aria-label="Vista previa del carrusel">
            <CarruselPublicidad ajustes={vista} />
          </div>
        </div>
        <div className="aj-botones">
          <button
            type="button"
            className="aj-btn aj-btn-primario"
            id="ad-cargar"
            ref={refCargar}
            {...propsOcupado(ocupado || lista.length >= MAXIMO_ANUNCIOS, accionEnCurso === 'importar')}
            onClick={importar}
          >
            {ocupado ? <Icono nombre="arrow-repeat" clase="girando" /> : <Icono nombre="images" />}
            <span>Cargar imágenes</span>
          </button>
          {/* Saved, the list has nothing left to save: the button stays where the focus is. */}
          <button
            type="button"
            className="aj-btn"
            id="ad-guardar"
            {...propsOcupado(ocupado || !sinGuardar, accionEnCurso === 'lista')}
            onClick={guardarLista}
          >
            <Icono nombre={accionEnCurso === 'lista' ? 'arrow-repeat' : 'floppy'} clase={accionEnCurso === 'lista' ? 'girando' : ''} />
            <span>Guardar anuncios{sinGuardar ? ' · cambios pendientes' : ''}</span>
          </button>
        </div>
        <p className="aj-pie-nota">
          PNG, JPG, WEBP o GIF · hasta 12 MB por imagen · máximo 30. Se guarda una copia; puedes mover el archivo original.
        </p>
        <MensajeTarjeta aviso={aviso} />
      </TarjetaAjuste>

      <TarjetaAjuste
        titulo={`Tu carrusel · ${lista.length} imágenes`}
        texto="Ordena los anuncios y personaliza el texto. Deja los campos vacíos si tu imagen ya incluye su diseño."
        icono="collection"
      >
        {lista.length === 0 ? (
          <p className="aj-vacio-linea">Carga una imagen para crear tu primer anuncio.</p>
        ) : (
          <ol className="ad-lista" ref={refLista}>
            {lista.map((p, i) => (
              <li key={claveDe(p)} data-anuncio={claveDe(p)} className={`ad-editor${p.activo ? '' : ' inactivo'}`}>
                <div className="ad-editor-imagen">
                  <PiezaPublicidad anuncio={p} ajuste={ajustes.publicidadAjuste} />
                </div>
                <div className="ad-editor-campos">
                  <CampoTexto etiqueta="Título" maxLength={100} valor={p.titulo} onChange={(titulo) => cambiar(i, { titulo })} />
                  <CampoTexto
                    etiqueta="Subtítulo"
                    maxLength={160}
                    valor={p.subtitulo}
                    onChange={(subtitulo) => cambiar(i, { subtitulo })}
                  />
                  <div className="ad-editor-acciones">
                    <label className="ad-activo">
                      <input type="checkbox" checked={p.activo} onChange={(e) => cambiar(i, { activo: e.target.checked })} /> Activo
                    </label>
                    {/* At an end of the list the arrow that has nowhere to go stays where it is,
                        unavailable (comun/ocupado.ts): the slide just moved there keeps the focus. */}
                    <span className="ad-orden">
                      <button
                        type="button"
                        className="aj-btn-icono ad-subir"
                        aria-label={`Subir anuncio ${i + 1}`}
                        {...propsOcupado(i === 0)}
                        onClick={() => mover(i, -1, 'subir')}
                      >
                        ↑
                      </button>
                      <button
                        type="button"
                        className="aj-btn-icono ad-bajar"
                        aria-label={`Bajar anuncio ${i + 1}`}
                        {...propsOcupado(i === lista.length - 1)}
                        onClick={() => mover(i, 1, 'bajar')}
                      >
                        ↓
                      </button>
                      <button type="button" className="aj-btn aj-btn-peligro pequeno ad-quitar" onClick={() => quitar(i)}>
                        Quitar
                      </button>
                    </span>
                  </div>
                </div>
              </li>
            ))}
          </ol>
        )}
        <div className="aj-botones">
          <button type="button" className="aj-btn" onClick={() => editar(publicidadesPredeterminadas())}>
            <Icono nombre="arrow-counterclockwise" /> <span>Usar las tres imágenes de ejemplo</span>
          </button>
        </div>
      </TarjetaAjuste>
    </>
  );
}
