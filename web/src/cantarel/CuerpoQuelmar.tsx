import { Fragment, useCallback, useRef, useState, type ReactNode } from 'react';
import { numeroEsMx } from '../comun/formato';
import { usarTrasCuadro } from '../comun/usarTrasCuadro';
import { Nombre } from '../comun/Nombre';
import { urlRecurso } from '../reproductor/medios';
import { ATRIBUTO_CAMPO_INVITADO } from '../teclado/atajo';
import { CodigoPedidos } from '../cobro/CodigoPedidos';
import type { CambioVista, ContextoVista } from './contexto';
import type { TipoQuelmar } from './filtros';
import { paginaDe, rejillaQuelmar } from './geometria';
import { BotonesElegida, ListaVacia, ListaVista } from './listas';
import { Mosaico, usarArrastre } from './mosaicos';
import { FlechaGrande, usarMedida } from './piezas';
import { BotonesCabecera } from './CabeceraCantarel';

const SEPARADOR = '  ›  ';
const LETRAS = ['#', ...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'];

interface PropsPestana {
  icono: string;
  texto: string;
  lit: boolean;
  onClick: () => void;
}

function PestanaQuelmar({ icono, texto, lit, onClick }: PropsPestana) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={lit}
      className={lit ? 'qm-pestana qm-activa' : 'qm-pestana'}
      onClick={onClick}
    >
      <i className={`bi bi-${icono}`} aria-hidden="true" />
      <span>{texto}</span>
    </button>
  );
}

// Third skin's tab bar, in place of the common header.
export function BarraQuelmar({ v, brillo, onBrillo }: { v: ContextoVista; brillo: number; onBrillo: (b: number) => void }) {
  const { e, cambiar } = v;
  const { estado } = v.rep;
  const general =
    e.pestana === 'todo' &&
    e.tipo === null &&
    e.genero === null &&
    e.artista === null &&
    e.letra === null &&
    e.busqueda === '' &&
    e.vista === 'general' &&
    !e.buscando;
  const tipo = (t: TipoQuelmar, texto: string, icono: string) => (
    <PestanaQuelmar
      icono={icono}
      texto={texto}
      lit={e.pestana === 'todo' && e.tipo === t}
      onClick={() => cambiar({ pestana: 'todo', tipo: t, vista: 'general', seleccion: 0 })}
    />
  );
  return (
    <header className="qm-barra">
      <nav className="qm-pestanas" role="tablist" aria-label="Secciones de la cantarel">
        <PestanaQuelmar
          icono="grid-3x3-gap-fill"
          texto="GENERAL"
          lit={general}
          onClick={() =>
            cambiar({
              pestana: 'todo',
              tipo: null,
              genero: null,
              artista: null,
              letra: null,
              busqueda: '',
              vista: 'general',
              buscando: false,
              grupoClave: null,
              seleccion: 0,
            })
          }
        />
        {tipo('audio', 'AUDIO', 'music-note-beamed')}
        {tipo('video', 'VIDEO', 'film')}
        {tipo('karaoke', 'KARAOKE', 'mic-fill')}
        <PestanaQuelmar
          icono="person-fill"
          texto="ARTISTA"
          lit={e.vista === 'artistas'}
          onClick={() =>
            cambiar({
              vista: 'artistas',
              genero: null,
              artista: null,
              letra: null,
              busqueda: '',
              tipo: null,
              buscando: false,
              grupoClave: null,
              seleccion: 0,
            })
          }
        />
        <PestanaQuelmar
          icono="vinyl-fill"
          texto="GÉNERO"
          lit={e.vista === 'generos'}
          onClick={() =>
            cambiar({ vista: 'generos', pestana: 'todo', tipo: null, buscando: false, grupoClave: null, seleccion: 0 })
          }
        />
        <PestanaQuelmar
          icono="star-fill"
          texto="FAVORITOS"
          lit={e.pestana === 'favoritos'}
          onClick={() => cambiar({ tipo: null, pestana: 'favoritos', seleccion: 0 })}
        />
        {v.descargas.size > 0 && (
          <PestanaQuelmar
            icono="cloud-check-fill"
            texto="SIN INTERNET"
            lit={e.pestana === 'descargas'}
            onClick={() => cambiar({ tipo: null, pestana: 'descargas', seleccion: 0 })}
          />
        )}
        <PestanaQuelmar
          icono="music-note-list"
          texto={`COLA ${numeroEsMx(estado.cola.length)}`}
          lit={e.pestana === 'cola'}
          onClick={() => cambiar({ pestana: 'cola', seleccion: 0 })}
        />
        <PestanaQuelmar
          icono="search"
          texto="BUSCAR"
          lit={e.buscando}
          onClick={() =>
            cambiar(
              e.buscando
                ? { buscando: false, busqueda: '', vista: 'general', pestana: 'todo' }
                : { buscando: true, vista: 'general', pestana: 'todo' },
            )
          }
        />
        <PestanaQuelmar
          icono="soundwave"
          texto="TOCANDO"
          lit={false}
          onClick={() => cambiar({ pestana: 'cola', seleccion: Math.max(0, estado.indice) })}
        />
      </nav>
      <div className="qm-barra-derecha">
        <BotonesCabecera v={v} brillo={brillo} onBrillo={onBrillo} />
      </div>
    </header>
  );
}

function TextoRuta({ v }: { v: ContextoVista }) {
  const { e } = v;
  let inicio = 'Toda la música';
  if (e.pestana === 'cola') inicio = 'Cola de reproducción';
  else if (e.pestana === 'favoritos') inicio = 'Favoritos';
  else if (e.pestana === 'descargas') inicio = 'Sin internet';
  else if (e.tipo === 'karaoke') inicio = 'Karaoke';
  else if (e.tipo === 'video') inicio = 'Video';
  else if (e.tipo === 'audio') inicio = 'Audio';
  const partes: ReactNode[] = [inicio];
  if (e.genero !== null) partes.push(<Nombre texto={e.genero} />);
  if (e.artista !== null) partes.push(<Nombre texto={e.artista} />);
  if (e.letra !== null) partes.push(`Letra ${e.letra}`);
  if (e.busqueda !== '') partes.push(<>«<Nombre texto={e.busqueda} />»</>);
  return (
    <>
      {partes.map((p, i) => (
        <Fragment key={i}>
          {i > 0 && SEPARADOR}
          {p}
        </Fragment>
      ))}
      {e.vista === 'generos' && '  ·  toca otra vez un género para abrirlo'}
    </>
  );
}

function LineaRuta({ v }: { v: ContextoVista }) {
  const { e, cambiar } = v;
  const { estado } = v.rep;
  const total = v.listaActual.length;
  const completo = e.pestana === 'cola' ? estado.cola.length : (v.grupoElegido?.total ?? 0);
  return (
    <div className="qm-ruta">
      {e.buscando ? (
        <div className="qm-buscador">
          <i className="bi bi-search" aria-hidden="true" />
          <input
            className="qm-buscador-campo"
            type="text"
            value={e.busqueda}
            placeholder="Escribe una canción o un artista…"
            aria-label="Escribe una canción o un artista"
            autoFocus
            autoComplete="off"
            spellCheck={false}
            {...{ [ATRIBUTO_CAMPO_INVITADO]: '' }}
            onChange={(ev) =>
              cambiar({
                busqueda: ev.target.value,
                genero: null,
                artista: null,
                letra: null,
                pestana: 'todo',
                vista: 'general',
                seleccion: 0,
                grupoClave: null,
              })
            }
          />
          <button
            type="button"
            className="qm-mini"
            aria-label="Cerrar búsqueda"
            title="Cerrar búsqueda"
            onClick={() => cambiar({ buscando: false, busqueda: '' })}
          >
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>
      ) : (
        <p className="qm-ruta-texto">
          <TextoRuta v={v} />
        </p>
      )}
      <span className="qm-ruta-posicion">
        {total === 0 ? '0' : `${numeroEsMx(v.seleccion + 1)} de ${numeroEsMx(total)}`}
        {completo > total && ` · ${numeroEsMx(completo)} en total`}
      </span>
      <BotonesElegida
        v={v}
        clase="qm-boton"
        cola={
          <>
            <i className="bi bi-plus-lg" aria-hidden="true" /> COLA
          </>
        }
      />
    </div>
  );
}

// `v` is what the tiles show; `vivo`, the view as it is now, is what a press acts on (the tiles
// may be a frame behind).
function Rejilla({ v, vivo, ancho, alto }: { v: ContextoVista; vivo: ContextoVista; ancho: number; alto: number }) {
  const { grupos, grupoIndice: gi, e } = v;
  const { lado, columnas, anchoRejilla } = rejillaQuelmar(ancho, alto);
  const porPagina = 3 * columnas;
  const { inicio, pagina } = paginaDe(gi, porPagina);
  const paginas = Math.ceil(grupos.length / porPagina);
  const irPagina = (p: number) => {
    if (p >= 0 && p < paginas) v.elegirGrupo(p * porPagina);
  };
  const arrastre = usarArrastre((paso) => irPagina(pagina + paso));
  const refV = useRef(vivo);
  refV.current = vivo;
  // A second press on the chosen genre turns it into the genre filter.
  const elegir = useCallback((i: number) => {
    const w = refV.current;
    const g = w.grupos[i];
    if (!g) return;
    if (w.e.vista !== 'generos' || i !== w.grupoIndice) {
      w.elegirGrupo(i);
      return;
    }
    const cambio: CambioVista = {
      genero: g.nombre,
      artista: null,
      letra: null,
      busqueda: '',
      vista: 'general',
      grupoClave: null,
      seleccion: 0,
    };
    w.cambiar(cambio);
  }, []);
  if (grupos.length === 0) {
    return (
      <div className="qm-rejilla qm-vacia" style={{ width: anchoRejilla }}>
        <ListaVacia icono="inbox" texto="No hay canciones con este filtro." />
      </div>
    );
  }
  return (
    <section className="qm-rejilla" style={{ width: anchoRejilla }} aria-label={e.vista === 'generos' ? 'Géneros' : 'Artistas'}>
      <div
        className="qm-mosaicos"
        {...arrastre}
        style={{ gridTemplateColumns: `repeat(${columnas}, ${lado}px)`, gridAutoRows: `${lado}px` }}
      >
        {grupos.slice(inicio, inicio + porPagina).map((g, j) => (
          <Mosaico
            key={g.clave}
            grupo={g}
            posicion={inicio + j}
            elegido={inicio + j === gi}
            saturacion={55}
            luminosidad={38}
            fondoFinal="#1a1250"
            ajustes={v.ajustes}
            onElegir={elegir}
            pie={
              <span className="qm-mosaico-pie">
                <i className={`bi bi-${g.icono}`} aria-hidden="true" /> {numeroEsMx(g.total)}
              </span>
            }
            accion={
              <button
                type="button"
                className="qm-mosaico-tocar"
                aria-label={`Tocar ${g.nombre}`}
                disabled={v.rep.estado.preparando}
                onClick={() => {
                  v.elegirGrupo(inicio + j);
                  if (g.pistas[0]) v.pedirTocar(g.pistas[0]);
                }}
              >
                <i className="bi bi-play-fill" aria-hidden="true" />
              </button>
            }
          />
        ))}
      </div>
      {paginas > 1 && (
        <div className="qm-paginas">
          <button
            type="button"
            className="qm-mini"
            aria-label="Página anterior"
            title="Página anterior"
            hidden={pagina === 0}
            onClick={() => irPagina(pagina - 1)}
          >
            <i className="bi bi-chevron-left" aria-hidden="true" />
          </button>
          <span className="qm-pagina">
            {numeroEsMx(pagina + 1)} / {numeroEsMx(paginas)}
          </span>
          <button
            type="button"
            className="qm-mini"
            aria-label="Página siguiente"
            title="Página siguiente"
            hidden={pagina >= paginas - 1}
            onClick={() => irPagina(pagina + 1)}
          >
            <i className="bi bi-chevron-right" aria-hidden="true" />
          </button>
        </div>
      )}
    </section>
  );
}

function PanelCanciones({ v }: { v: ContextoVista }) {
  const { e } = v;
  const enCola = e.pestana === 'cola';
  const g = v.grupoElegido;
  const [fallo, setFallo] = useState<string | null>(null);
  const portada = g?.portada ? urlRecurso(g.portada, g.origen, v.ajustes) : '';
  const nombre = enCola ? 'Cola de reproducción' : (g?.nombre ?? 'Sin selección');
  return (
    <section className="qm-canciones" aria-label={enCola ? 'Cola de reproducción' : `Canciones de ${g?.nombre ?? ''}`}>
      <div className="qm-canciones-cabeza">
        <span className="qm-mini-portada" aria-hidden="true">
          {portada && portada !== fallo ? (
            <img src={portada} alt="" onError={() => setFallo(portada)} />
          ) : (
            <i className={enCola ? 'bi bi-music-note-list' : 'bi bi-vinyl-fill'} />
          )}
        </span>
        <h2 className="qm-canciones-titulo">{enCola ? nombre : <Nombre texto={nombre} />}</h2>
        <div className="qm-canciones-flechas">
          <FlechaGrande dir="arriba" etiqueta="Subir en la lista" onClick={() => v.navegar('subir')} />
          <FlechaGrande dir="abajo" etiqueta="Bajar en la lista" onClick={() => v.navegar('bajar')} />
        </div>
      </div>
      {v.listaActual.length === 0 ? (
        <ListaVacia icono="inbox" texto={enCola ? 'La cola está vacía.' : 'No hay canciones con este filtro.'} />
      ) : (
        <ListaVista v={v} className="qm-lista" estrella="marca" etiqueta={nombre} />
      )}
      {v.pedidosUrl && <CodigoPedidos url={v.pedidosUrl} />}
    </section>
  );
}

function BarraLetras({ v }: { v: ContextoVista }) {
  const { e, cambiar } = v;
  return (
    <nav className="qm-letras" aria-label="Filtrar por la primera letra del artista">
      {LETRAS.map((l) => (
        <button
          key={l}
          type="button"
          className={e.letra === l ? 'qm-letra qm-activa' : 'qm-letra'}
          aria-pressed={e.letra === l}
          onClick={() =>
            cambiar({
              letra: e.letra === l ? null : l,
              artista: null,
              busqueda: '',
              pestana: 'todo',
              vista: 'general',
              buscando: false,
              seleccion: 0,
              grupoClave: null,
            })
          }
        >
          {l}
        </button>
      ))}
    </nav>
  );
}

// Third skin: tiles of artists or genres at the left, the chosen one's songs at the right.
// What the path line and the tiles show of the choice. While the guest types in the line its
// field follows every key at once.
const mismaEleccion = (a: ContextoVista, b: ContextoVista) =>
  a.e.buscando ||
  b.e.buscando ||
  (a.e === b.e && a.grupos === b.grupos && a.listaActual === b.listaActual && a.seleccion === b.seleccion);

export function CuerpoQuelmar({ v }: { v: ContextoVista }) {
  const [ref, { ancho, alto }] = usarMedida<HTMLDivElement>(v.activa);
  // The path line and the tiles follow the songs a frame later: the frame that answers a key
  // repaints the list alone, not the whole body between the three.
  const w = usarTrasCuadro(v, mismaEleccion);
  return (
    <main className="qm-cuerpo">
      <LineaRuta v={w} />
      <div className="qm-medio" ref={ref}>
        {w.e.pestana !== 'cola' && <Rejilla v={w} vivo={v} ancho={ancho} alto={alto} />}
        <PanelCanciones v={v} />
      </div>
      <BarraLetras v={v} />
    </main>
  );
}
