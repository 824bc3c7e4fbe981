import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { preguntar } from '../shell';
import { CajaBusqueda, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { CampoLista, CampoTexto } from '../comun/campos';
import { numeroEsMx } from '../comun/formato';
import { propsOcupado } from '../comun/ocupado';
import { textoBusqueda } from '../catalogo/busqueda';
import type { Pista } from '../tipos/catalogo';
import {
  ESCALA_DESCARGAS,
  descargasCancelar,
  descargasIniciar,
  descargasQuitar,
  descargasRefrescar,
  textoTamano,
  type EstadoDescargas,
} from '../descargas/almacenDescargas';
import type { Descarga } from '../tipos/descargas';
import { usarDescargas } from '../descargas/usarDescargas';

const SIN_GENERO = 'Sin género';
const MAX_ARTISTAS = 12;
const MAX_FILAS = 200;

const generoDe = (p: Pista) => p.genero || p.categoria || SIN_GENERO;

interface Conteo {
  nombre: string;
  total: number;
}

function contar(pistas: readonly Pista[], clave: (p: Pista) => string): Conteo[] {
  const cuentas = new Map<string, number>();
  for (const p of pistas) {
    const k = clave(p);
    if (k) cuentas.set(k, (cuentas.get(k) ?? 0) + 1);
  }
  return [...cuentas]
    .map(([nombre, total]) => ({ nombre, total }))
    .sort((a, b) => b.total - a.total || a.nombre.localeCompare(b.nombre, 'es'));
}

// Music kept on this PC: what is stored, what to download next, and the list to search and
// delete. The run lives in the page-wide store, so it goes on while the operator leaves.
export function TarjetaDescargas({ pistas }: { pistas: readonly Pista[] }) {
  const d = usarDescargas();
  useEffect(() => {
    void descargasRefrescar();
  }, []);
  return (
    <div className="aj-columna dl-seccion">
      <TarjetaEspacio lista={d.lista} />
      <TarjetaElegir pistas={pistas} d={d} />
      <TarjetaGuardadas lista={d.lista} />
    </div>
  );
}

function TarjetaEspacio({ lista }: { lista: readonly Descarga[] }) {
  const bytes = lista.reduce((s, x) => s + x.bytes, 0);
  return (
    <TarjetaAjuste
      titulo="Descargas para escuchar sin internet"
      texto="Guarda canciones en este equipo y suenan aunque se caiga la red. Solo el dueño del bar y el administrador pueden descargar."
      icono="cloud-arrow-down-fill"
    >
      <div className="aj-estadisticas dl-espacio">
        <div className="aj-estadistica">
          <strong id="dl-cuantas">{numeroEsMx(lista.length)}</strong>
          <span className="aj-estadistica-etiqueta">canciones descargadas</span>
        </div>
        <div className="aj-estadistica">
          <strong id="dl-ocupado">{textoTamano(bytes)}</strong>
          <span className="aj-estadistica-etiqueta">de {textoTamano(ESCALA_DESCARGAS)} de espacio para descargas</span>
        </div>
      </div>
      <progress
        className="carga-barra"
        aria-label="Espacio usado por las descargas"
        max={100}
        value={Math.min(100, (bytes / ESCALA_DESCARGAS) * 100)}
      />
    </TarjetaAjuste>
  );
}

function TarjetaElegir({ pistas, d }: { pistas: readonly Pista[]; d: EstadoDescargas }) {
  const [modo, setModo] = useState<'genero' | 'artista'>('genero');
  const [genero, setGenero] = useState('');
  const [consulta, setConsulta] = useState('');
  const [artista, setArtista] = useState<string | null>(null);
  const refDescargar = useRef<HTMLButtonElement>(null);
  // "Cancelar" goes with the run it stopped: the focus it had goes to "Descargar".
  const cancelado = useRef(false);
  useLayoutEffect(() => {
    if (d.activa || !cancelado.current) return;
    cancelado.current = false;
    const activo = document.activeElement;
    if (!activo || activo === document.body) refDescargar.current?.focus();
  }, [d.activa]);

  const delServidor = useMemo(() => pistas.filter((p) => p.origen === 'servidor'), [pistas]);
  const generos = useMemo(() => contar(delServidor, generoDe), [delServidor]);
  // Each artist's comparable name, worked out once per catalogue rather than on every keystroke.
  const artistas = useMemo(
    () => contar(delServidor, (p) => p.artista).map((a) => ({ ...a, clave: textoBusqueda(a.nombre) })),
    [delServidor],
  );

  const q = textoBusqueda(consulta);
  const chips = useMemo(
    () => (q.length >= 2 ? artistas.filter((a) => a.clave.includes(q)).slice(0, MAX_ARTISTAS) : []),
    [artistas, q],
  );

  const seleccion = useMemo(() => {
    if (modo === 'genero') return genero ? delServidor.filter((p) => generoDe(p) === genero) : [];
    return artista !== null ? delServidor.filter((p) => p.artista === artista) : [];
  }, [modo, genero, artista, delServidor]);
  const faltan = seleccion.filter((p) => !d.rutas.has(p.ruta));
  const tamanoFaltan = faltan.reduce((s, p) => s + (p.tamano || 0), 0);

  const hechas = d.hechas + d.fallidas;
  return (
    <TarjetaAjuste titulo="Elegir qué descargar" texto="Un género completo o todas las canciones de un artista." icono="collection-play">
      <div className="aj-conmutador aj-segmentado" role="group" aria-label="Elegir por">
        <button type="button" aria-pressed={modo === 'genero'} onClick={() => setModo('genero')}>
          Por género
        </button>
        <button type="button" aria-pressed={modo === 'artista'} onClick={() => setModo('artista')}>
          Por artista
        </button>
      </div>
      {modo === 'genero' ? (
        <CampoLista
          etiqueta="Género"
          id="dl-genero"
          valor={genero}
          opciones={[['', 'Elige un género…'], ...generos.map((g) => [g.nombre, `${g.nombre} (${numeroEsMx(g.total)})`] as const)]}
          onChange={setGenero}
        />
      ) : (
        <>
          <CampoTexto
            etiqueta="Artista"
            id="dl-artista"
            type="text"
            placeholder="Escribe el nombre del artista…"
            valor={consulta}
            onChange={(texto) => {
              setConsulta(texto);
              setArtista(null);
            }}
          />
          {chips.length > 0 && (
            <div className="dl-chips" role="group" aria-label="Artistas">
              {chips.map((a) => (
                <button
                  key={a.nombre}
                  type="button"
                  className={`dl-chip${artista === a.nombre ? ' elegida' : ''}`}
                  aria-pressed={artista === a.nombre}
                  onClick={() => setArtista(a.nombre)}
                >
                  {a.nombre} <small>{numeroEsMx(a.total)}</small>
                </button>
              ))}
            </div>
          )}
        </>
      )}
      {seleccion.length > 0 && (
        <p className="aj-parrafo" id="dl-seleccion">
          {numeroEsMx(seleccion.length)} canciones ·{' '}
          {faltan.length === 0
            ? 'ya están todas descargadas'
            : `${numeroEsMx(faltan.length)} por descargar${tamanoFaltan > 0 ? ` (≈ ${textoTamano(tamanoFaltan)})` : ''}`}
        </p>
      )}
      <div className="aj-botones">
        {/* While its run goes on, and once the run has left nothing to download, the button
            keeps its place and the focus (comun/ocupado.ts). */}
        <button
          type="button"
          id="dl-descargar"
          ref={refDescargar}
          className="aj-btn aj-btn-primario"
          disabled={seleccion.length === 0}
          {...propsOcupado(d.activa || faltan.length === 0, d.activa)}
          onClick={() => void descargasIniciar(faltan)}
        >
          <Icono nombre={d.activa ? 'arrow-repeat' : 'cloud-arrow-down'} clase={d.activa ? 'girando' : ''} /> Descargar{' '}
          {numeroEsMx(faltan.length)}
        </button>
        {d.activa && (
          <button
            type="button"
            id="dl-cancelar"
            className="aj-btn"
            onClick={() => {
              cancelado.current = true;
              descargasCancelar();
            }}
          >
            Cancelar
          </button>
        )}
      </div>
      {(d.activa || d.total > 0) && (
        <div className="aj-progreso" role="status" id="dl-avance">
          <progress
            className="carga-barra"
            aria-label="Avance de la descarga"
            max={100}
            value={Math.round((hechas / d.total) * 100)}
          />
          <span>
            {d.activa
              ? `Descargando ${numeroEsMx(Math.min(hechas + 1, d.total))} de ${numeroEsMx(d.total)}: ${d.actual}`
              : `Terminó: ${numeroEsMx(d.hechas)} descargadas${d.fallidas > 0 ? `, ${numeroEsMx(d.fallidas)} con error` : ''}.`}
          </span>
        </div>
      )}
      {d.error && (
        <p className="aj-mensaje error" role="alert" id="dl-error">
          {d.error}
        </p>
      )}
    </TarjetaAjuste>
  );
}

function TarjetaGuardadas({ lista }: { lista: readonly Descarga[] }) {
  const [consulta, setConsulta] = useState('');
  // Newest first, each with its comparable text, once per list; a keystroke only filters.
  const ordenadas = useMemo(
    () =>
      [...lista]
        .sort((a, b) => b.fecha - a.fecha)
        .map((x) => ({ x, clave: textoBusqueda(`${x.titulo} ${x.artista} ${x.genero}`) })),
    [lista],
  );
  const q = textoBusqueda(consulta);
  const coinciden = useMemo(() => ordenadas.filter((o) => o.clave.includes(q)).map((o) => o.x), [ordenadas, q]);
  const borrarTodas = async () => {
    const si = await preguntar(
      `¿Borrar las ${numeroEsMx(lista.length)} canciones descargadas? Tendrás que volver a bajarlas.`,
    ).catch(() => false);
    if (si) await descargasQuitar([]);
  };
  return (
    <TarjetaAjuste
      titulo="Descargado en este equipo"
      texto="Estas canciones suenan sin internet y no se borran solas."
      icono="music-note-list"
    >
      {lista.length === 0 ? (
        <p className="aj-parrafo">Todavía no hay canciones descargadas.</p>
      ) : (
        <>
          <CajaBusqueda
            id="dl-buscar"
            etiqueta="Buscar en lo descargado"
            placeholder="Buscar en lo descargado…"
            valor={consulta}
            onChange={setConsulta}
          />
          <ul className="aj-lista dl-lista">
            {coinciden.slice(0, MAX_FILAS).map((x) => (
              <li key={x.ruta} className="aj-carpeta dl-fila">
                <Icono nombre="music-note-beamed" />
                <span className="aj-textos aj-carpeta-textos">
                  <strong>{x.titulo}</strong>
                  <small>
                    {x.artista || 'Sin artista'} · {textoTamano(x.bytes)}
                  </small>
                </span>
                <button
                  type="button"
                  className="aj-btn-icono"
                  aria-label={`Quitar ${x.titulo}`}
                  title={`Quitar ${x.titulo}`}
                  onClick={() => void descargasQuitar([x.ruta])}
                >
                  <Icono nombre="trash" />
                </button>
              </li>
            ))}
          </ul>
          {coinciden.length > MAX_FILAS && (
            <p className="aj-pie-nota">
              Mostrando {MAX_FILAS} de {numeroEsMx(coinciden.length)}. Usa el buscador para ver las demás.
            </p>
          )}
          <div className="aj-botones">
            <button type="button" id="dl-borrar-todas" className="aj-btn aj-btn-peligro" onClick={() => void borrarTodas()}>
              <Icono nombre="trash3" /> Borrar todas las descargas
            </button>
          </div>
        </>
      )}
    </TarjetaAjuste>
  );
}
