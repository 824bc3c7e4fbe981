import { memo, useEffect, useMemo, useState, type CSSProperties } from 'react';
import type { Pista } from '../tipos/catalogo';
import { numeroEsMx } from '../comun/formato';
import { avisoParaInvitado } from '../comun/errores';
import { EVENTO_PORTADAS_LIMPIADAS, EVENTO_SESION_MULTIMEDIA, eventoEscuchar } from '../comun/eventos';
import { textoProgreso } from '../puente/progreso';
import { rutaCodificar, urlRecurso } from '../reproductor/medios';
import { usarPortadaOnline } from '../portadas/usarPortadaOnline';
import { CreditosPortada } from '../portadas/CreditosPortada';
import { CarruselPublicidad } from '../publicidad/CarruselPublicidad';
import { CodigoPedidos } from '../cobro/CodigoPedidos';
import type { ContextoVista } from './contexto';
import { anchoAnuncio, medidasPortada } from './geometria';
import { LIMITE_LISTA } from './filtros';
import { textoClave } from '../catalogo/normalizar';
import { ListaVacia, ListaVista } from './listas';
import { FlechaGrande, LeyendaFormatos, usarMedida } from './piezas';
import { SIN_PORTADA } from './TarjetaPortada';
import { usarTrasCuadro } from '../comun/usarTrasCuadro';
import { Nombre } from '../comun/Nombre';

// The cover the first skin shows: the chosen artist's, else the selected track's; the
// online cover when there is none; the placeholder last. A failed address is skipped.
function PortadaVista({ v }: { v: ContextoVista }) {
  const { e, indice, pistaElegida, ajustes, fuente, categorias } = v;
  const [sesionMedios, setSesionMedios] = useState(0);
  const [falloLocal, setFalloLocal] = useState<string | null>(null);
  const [falloOnline, setFalloOnline] = useState<string | null>(null);

  useEffect(() => {
    const otraSesion = () => setSesionMedios((n) => n + 1);
    const limpiadas = () => setFalloOnline(null);
    const quitar = [
      eventoEscuchar(EVENTO_SESION_MULTIMEDIA, otraSesion),
      eventoEscuchar(EVENTO_PORTADAS_LIMPIADAS, limpiadas),
    ];
    return () => quitar.forEach((q) => q());
  }, []);

  // The chosen artist's first track and first cover, looked up once per artist.
  const artista = e.artista;
  const delArtista = useMemo(() => {
    if (artista === null) return null;
    let primera: Pista | null = null;
    let conPortada: Pista | null = null;
    for (const i of indice.posicionesCategoria(textoClave(artista))) {
      const p = indice.normalizadas[i];
      if (p.categoria !== artista) continue;
      primera ??= p;
      if (p.portada) {
        conPortada = p;
        break;
      }
    }
    const categoria = conPortada ? null : categorias.find((c) => c.nombre === artista && c.portada);
    return { primera, portada: conPortada?.portada ?? categoria?.portada ?? null };
  }, [artista, indice, categorias]);

  const local = useMemo(() => {
    const ruta = delArtista?.portada ?? pistaElegida?.portada ?? null;
    if (!ruta) return '';
    const origen = delArtista?.primera ? delArtista.primera.origen : fuente;
    return urlRecurso(ruta, origen, ajustes);
    // sesionMedios: server addresses carry the media session and are built again with it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [delArtista, pistaElegida, fuente, ajustes, sesionMedios]);

  const buscada = delArtista ? delArtista.primera : pistaElegida;
  // Asked only when the library has no cover that loads: the guest's own covers come first.
  const sinPropia = !local || local === falloLocal;
  const online = usarPortadaOnline(buscada, ajustes.portadasOnline !== false && sinPropia);
  const urlOnline = online.portada && v.base ? `${v.base}/${rutaCodificar(online.portada.ruta)}` : '';

  let src = SIN_PORTADA;
  let alt = 'Portada musical de RukCantarel';
  let conCreditos = false;
  if (local && local !== falloLocal) {
    src = local;
    alt = `Portada de ${v.tituloVista}`;
  } else if (ajustes.portadasOnline !== false && urlOnline && urlOnline !== falloOnline && online.portada) {
    src = urlOnline;
    alt = `${online.portada.tipo === 'artista' ? 'Foto' : 'Portada'} de ${online.portada.titulo}`;
    conCreditos = true;
  }
  const estadoPortada =
    src === SIN_PORTADA && online.buscando
      ? 'Buscando portada…'
      : src === SIN_PORTADA && online.error
        ? 'No se pudo consultar la portada'
        : null;

  return (
    <div className="kv-portada-marco">
      <img
        className="kv-portada-img"
        src={src}
        alt={alt}
        onError={() => {
          if (src === local) setFalloLocal(src);
          else if (src === urlOnline) setFalloOnline(src);
        }}
      />
      {conCreditos && online.portada && <CreditosPortada portada={online.portada} />}
      {estadoPortada && (
        <span className="kv-portada-estado" role="status">
          {estadoPortada}
        </span>
      )}
    </div>
  );
}

const PanelPortada = memo(function PanelPortada({ v }: { v: ContextoVista }) {
  const [ref, { ancho, alto }] = usarMedida<HTMLDivElement>(v.activa);
  const { flecha, lado } = medidasPortada(ancho, alto);
  return (
    <section className="kv-panel-portada" aria-label="Portada">
      <h2 className="kv-titulo-vista"><Nombre texto={v.tituloVista} /></h2>
      <div
        className="kv-portada-caja"
        ref={ref}
        style={{ '--portada-flecha': `${flecha}px`, '--portada-lado': `${lado}px` } as CSSProperties}
      >
        <FlechaGrande dir="izq" etiqueta="Bloque anterior" onClick={() => v.bloqueMover(-1)} />
        <PortadaVista v={v} />
        <FlechaGrande dir="der" etiqueta="Bloque siguiente" onClick={() => v.bloqueMover(1)} />
      </div>
    </section>
  );
});

const Rotulo = memo(function Rotulo({ v }: { v: ContextoVista }) {
  const { pistaElegida, e } = v;
  const total = v.listaActual.length;
  return (
    <section className="kv-rotulo" aria-label="Canción elegida">
      <p className="kv-rotulo-titulo"><Nombre texto={pistaElegida?.titulo ?? v.tituloVista} /></p>
      {pistaElegida && (
        <p className="kv-rotulo-artista">
          <Nombre texto={pistaElegida.artista || pistaElegida.categoria} />
        </p>
      )}
      <div className="kv-rotulo-botones">
        <button type="button" className="kv-chip-boton" onClick={() => v.abrirExplorador('generos')}>
          <i className="bi bi-collection" aria-hidden="true" /> Género
        </button>
        <button type="button" className="kv-chip-boton" onClick={() => v.abrirExplorador('artistas')}>
          <i className="bi bi-person-lines-fill" aria-hidden="true" /> Artistas
        </button>
        <span className="kv-chip kv-posicion">
          {numeroEsMx(total === 0 ? 0 : v.seleccion + 1)} de {numeroEsMx(total)}
        </span>
        <button
          type="button"
          className="kv-chip-boton kv-abc"
          aria-label="Buscar por letra"
          title="Filtrar por la primera letra"
          onClick={() => v.abrirExplorador('letras')}
        >
          ABC
        </button>
        {pistaElegida?.karaoke && <span className="kv-chip kv-chip-karaoke">KARAOKE</span>}
        {e.letra !== null && (
          <button
            type="button"
            className="kv-chip-boton kv-chip-letra"
            aria-label={`Quitar la letra ${e.letra}`}
            onClick={() => v.cambiar({ letra: null })}
          >
            Letra {e.letra} <i className="bi bi-x" aria-hidden="true" />
          </button>
        )}
      </div>
    </section>
  );
});

const FranjaMedios = memo(function FranjaMedios({ v }: { v: ContextoVista }) {
  const [ref, { ancho, alto }] = usarMedida<HTMLDivElement>(v.activa);
  const conCodigo = v.pedidosUrl !== null;
  return (
    <div
      className="kv-medios"
      ref={ref}
      style={{ '--anuncio-ancho': `${anchoAnuncio(ancho, alto, conCodigo)}px` } as CSSProperties}
    >
      <div className="kv-pantalla">
        <CarruselPublicidad ajustes={v.ajustes} />
      </div>
      {conCodigo && <CodigoPedidos url={v.pedidosUrl} />}
    </div>
  );
});

function Pestanas({ v }: { v: ContextoVista }) {
  const { e, rep } = v;
  const pestana = (id: typeof e.pestana, texto: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={e.pestana === id}
      className={e.pestana === id ? 'kv-pestana kv-pestana-activa' : 'kv-pestana'}
      onClick={() => v.cambiar({ pestana: id, seleccion: 0 })}
    >
      {texto}
    </button>
  );
  return (
    <div className="kv-pestanas-fila">
      <div className="kv-pestanas" role="tablist" aria-label="Listas">
        {pestana('todo', 'Catálogo')}
        {pestana('favoritos', 'Favoritos')}
        {v.descargas.size > 0 && pestana('descargas', `Sin internet (${numeroEsMx(v.descargas.size)})`)}
        {pestana('cola', `Cola (${numeroEsMx(rep.estado.cola.length)})`)}
      </div>
      <div className="kv-filtros">
        {e.genero !== null && (
          <button
            type="button"
            className="kv-filtro"
            aria-label={`Quitar el género ${e.genero}`}
            onClick={() => v.cambiar({ genero: null, seleccion: 0 })}
          >
            <i className="bi bi-vinyl" aria-hidden="true" /> <Nombre texto={e.genero} />{' '}
            <i className="bi bi-x" aria-hidden="true" />
          </button>
        )}
        {e.busqueda !== '' && (
          <button
            type="button"
            className="kv-filtro"
            aria-label="Quitar filtro de búsqueda"
            onClick={() => v.cambiar({ busqueda: '', seleccion: 0 })}
          >
            <i className="bi bi-search" aria-hidden="true" /> «<Nombre texto={e.busqueda} />»{' '}
            <i className="bi bi-x" aria-hidden="true" />
          </button>
        )}
        {e.artista !== null && (
          <button
            type="button"
            className="kv-filtro"
            aria-label={`Quitar el artista ${e.artista}`}
            onClick={() => v.cambiar({ artista: null })}
          >
            <i className="bi bi-person-fill" aria-hidden="true" /> <Nombre texto={e.artista} />{' '}
            <i className="bi bi-x" aria-hidden="true" />
          </button>
        )}
      </div>
    </div>
  );
}

// The state of the list block while loading or after a failed load (first skin only).
export function BloqueCarga({ v }: { v: ContextoVista }) {
  const { progreso } = v;
  const total = typeof progreso.total === 'number' && progreso.total > 0 ? progreso.total : null;
  return (
    <div className="kv-lista-estado" role="status">
      <img className="kv-carga-logo" src="/rukcantarel-pro-logo.png" alt="" />
      <p className="kv-carga-fase">{progreso.fase}</p>
      {total !== null ? (
        <progress className="kv-carga-barra" max={total} value={Math.min(progreso.actual, total)} aria-label={progreso.fase} />
      ) : (
        <progress className="kv-carga-barra" aria-label={progreso.fase} />
      )}
      <p className="kv-carga-texto">{textoProgreso(progreso)}</p>
    </div>
  );
}

function BloqueLista({ v }: { v: ContextoVista }) {
  if (v.cargando) return <BloqueCarga v={v} />;
  if (v.error) {
    return (
      <div className="kv-lista-estado kv-lista-error" role="alert">
        <i className="bi bi-exclamation-triangle-fill" aria-hidden="true" />
        <p>{avisoParaInvitado(v.error)}</p>
        <button type="button" className="btn-oro" onClick={v.onRecargar}>
          Reintentar
        </button>
      </div>
    );
  }
  if (v.e.pestana === 'cola') {
    if (v.listaActual.length === 0) return <ListaVacia icono="music-note-list" texto="La cola está vacía." />;
    return <ListaVista v={v} estrella="no" ordenada etiqueta="Cola de reproducción" />;
  }
  if (v.lista.length === 0) {
    return (
      <ListaVacia icono="inbox" texto="No hay canciones con este filtro.">
        <button type="button" className="btn-oro" onClick={v.verTodo}>
          Ver todo
        </button>
      </ListaVacia>
    );
  }
  const mas = v.totalFiltradas - LIMITE_LISTA;
  return (
    <ListaVista
      v={v}
      estrella={v.fuente === 'servidor' ? 'boton' : 'no'}
      etiqueta="Canciones"
      onFavorito={v.favoritoAlternar}
      pie={
        mas > 0 ? (
          <p className="kv-lista-mas">
            … y {numeroEsMx(mas)} más. Usa la búsqueda o elige un bloque.
          </p>
        ) : null
      }
    />
  );
}

function Controles({ v }: { v: ContextoVista }) {
  const { estado } = v.rep;
  return (
    <div className="kv-controles">
      <FlechaGrande dir="abajo" etiqueta="Bajar en la lista" onClick={() => v.navegar('bajar')} />
      <button
        type="button"
        className="kv-tocar"
        disabled={!v.pistaElegida || estado.preparando}
        onClick={() => v.pistaElegida && v.pedirTocar(v.pistaElegida)}
      >
        <i className="bi bi-play-fill" aria-hidden="true" />
        {estado.preparando ? 'CARGANDO…' : 'TOCAR'}
      </button>
      <FlechaGrande dir="arriba" etiqueta="Subir en la lista" onClick={() => v.navegar('subir')} />
      <button
        type="button"
        className="kv-encolar"
        disabled={!v.pistaElegida || estado.preparando}
        onClick={() => v.abrirConfirmacion('cola')}
      >
        <i className="bi bi-list-ol" aria-hidden="true" /> Añadir a la cola
      </button>
    </div>
  );
}

// What the left column shows of the choice: while it stands, the column needs no new frame of
// its own.
const mismaEleccion = (a: ContextoVista, b: ContextoVista) =>
  a.pistaElegida === b.pistaElegida &&
  a.seleccion === b.seleccion &&
  a.listaActual.length === b.listaActual.length &&
  a.tituloVista === b.tituloVista &&
  a.e.artista === b.e.artista &&
  a.e.letra === b.e.letra;

// The cover and the sign follow the list a frame later: the frame that answers a key repaints
// the rows alone, not the whole body between them and the sign. Its pieces are memoised: while
// the column's value waits, a key runs none of them.
function ColumnaIzquierda({ v }: { v: ContextoVista }) {
  const w = usarTrasCuadro(v, mismaEleccion);
  return (
    <div className="kv-izq">
      <PanelPortada v={w} />
      <Rotulo v={w} />
      <FranjaMedios v={w} />
    </div>
  );
}

// First skin: a large cover at the left, the catalogue at the right.
export function CuerpoSotaval({ v }: { v: ContextoVista }) {
  const { estado } = v.rep;
  return (
    <main className="kv-cuerpo">
      <ColumnaIzquierda v={v} />
      <div className="kv-der">
        <Pestanas v={v} />
        <BloqueLista v={v} />
        {/* The position of what plays; 0 while nothing does (an empty queue, or one that stopped). */}
        <div className="kv-bajo-lista">
          <span className="kv-chip kv-chip-cola">
            <i className="bi bi-music-note-list" aria-hidden="true" /> Cola{' '}
            {numeroEsMx(estado.actual ? estado.indice + 1 : 0)} de {numeroEsMx(estado.cola.length)}
          </span>
          <LeyendaFormatos />
        </div>
        <Controles v={v} />
      </div>
    </main>
  );
}
