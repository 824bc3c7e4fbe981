import { memo, useCallback, useMemo, type ReactElement, type ReactNode } from 'react';
import type { Pista } from '../tipos/catalogo';
import type { ContextoVista } from './contexto';
import { CuadroFormato, MarcaDescargada } from './piezas';
import { usarVentanaFilas } from './ventanaFilas';
import { Nombre } from '../comun/Nombre';

// The song lists of the skins. Rows are memoised and only those in view are built: moving
// the selection redraws two rows, not four hundred.

export interface PropsFila {
  pista: Pista;
  posicion: number;
  // Rows out of view are not built: the list's size is told to assistive technology.
  total: number;
  seleccionada: boolean;
  sonando: boolean;
  favorito: boolean;
  descargada: boolean;
  // The star: a button (first and second skins), a mark (third) or nothing.
  estrella: 'boton' | 'marca' | 'no';
  quitar: boolean;
  quitarDeshabilitado: boolean;
  numeroDosCifras?: boolean;
  onElegir: (posicion: number) => void;
  onTocar: (pista: Pista, posicion: number) => void;
  onFavorito?: (pista: Pista) => void;
  onQuitar?: (posicion: number) => void;
}

export const FilaPista = memo(function FilaPista(p: PropsFila) {
  const numero = p.numeroDosCifras ? String(p.posicion + 1).padStart(2, '0') : String(p.posicion + 1);
  const clases = ['kv-fila'];
  if (p.seleccionada) clases.push('kv-fila-elegida');
  if (p.sonando) clases.push('kv-fila-sonando');
  return (
    <li
      className={clases.join(' ')}
      data-fila={p.posicion}
      aria-selected={p.seleccionada}
      aria-posinset={p.posicion + 1}
      aria-setsize={p.total}
      role="option"
      onClick={() => p.onElegir(p.posicion)}
      onDoubleClick={() => p.onTocar(p.pista, p.posicion)}
    >
      <CuadroFormato pista={p.pista} />
      <span className="kv-fila-numero">{numero}</span>
      <span className="kv-fila-textos">
        <span className="kv-fila-titulo">
          {p.sonando && <i className="bi bi-volume-up-fill kv-fila-altavoz" aria-label="Sonando" />}
          <span className="kv-fila-titulo-texto"><Nombre texto={p.pista.titulo} /></span>
          {p.pista.karaoke && <span className="kv-etiqueta-karaoke">KARAOKE</span>}
          {p.descargada && <MarcaDescargada />}
        </span>
        <span className="kv-fila-artista"><Nombre texto={p.pista.artista || p.pista.categoria} /></span>
      </span>
      {p.estrella === 'boton' && (
        <button
          type="button"
          className={p.favorito ? 'kv-estrella kv-estrella-activa' : 'kv-estrella'}
          title="Favorito"
          aria-label="Favorito"
          aria-pressed={p.favorito}
          tabIndex={-1}
          onClick={(ev) => {
            ev.stopPropagation();
            p.onFavorito?.(p.pista);
          }}
        >
          <i className={p.favorito ? 'bi bi-star-fill' : 'bi bi-star'} aria-hidden="true" />
        </button>
      )}
      {p.estrella === 'marca' && p.favorito && (
        <i className="bi bi-star-fill kv-estrella-marca" role="img" aria-label="Favorito" />
      )}
      {p.quitar && (
        <button
          type="button"
          className="kv-quitar"
          title="Quitar de la cola"
          aria-label="Quitar de la cola"
          tabIndex={-1}
          disabled={p.quitarDeshabilitado}
          onClick={(ev) => {
            ev.stopPropagation();
            p.onQuitar?.(p.posicion);
          }}
        >
          <i className="bi bi-x-lg" aria-hidden="true" />
        </button>
      )}
    </li>
  );
});

export interface PropsListaPistas {
  pistas: readonly Pista[];
  seleccion: number;
  // The playing row: the current track by id, or a queue position.
  sonandoId: string | null;
  sonandoPosicion: number;
  favoritos: ReadonlySet<string>;
  descargas: ReadonlySet<string>;
  estrella: PropsFila['estrella'];
  enCola: boolean;
  preparando: boolean;
  numeroDosCifras?: boolean;
  etiqueta: string;
  className?: string;
  ordenada?: boolean;
  onElegir: (posicion: number) => void;
  onTocar: (pista: Pista, posicion: number) => void;
  onFavorito?: (pista: Pista) => void;
  onQuitar?: (posicion: number) => void;
  pie?: ReactNode;
}

// Looking a path up builds the whole text of a path kept in parts (folder and file name), for
// good; with nothing in the set there is nothing to look up.
const tieneRuta = (rutas: ReadonlySet<string>, pista: Pista) => rutas.size > 0 && rutas.has(pista.ruta);

// A scrolling list of tracks that keeps the selected row in view. Only the rows in view and
// a margin are built (ventanaFilas.ts).
export function ListaPistas(p: PropsListaPistas) {
  const { pistas, enCola, sonandoId, sonandoPosicion, favoritos, descargas, estrella, preparando, numeroDosCifras } = p;
  const { onElegir, onTocar, onFavorito, onQuitar } = p;
  const { caja, ini, fin, arriba, abajo, alDesplazar } = usarVentanaFilas<HTMLDivElement>(pistas, pistas.length, p.seleccion);
  // Every arrow key moves the selection: a row is made once per list, unselected, when it
  // first comes into view, and a move replaces only the selected one, instead of new
  // elements and props for every row on each key (garbage the web view must collect while a
  // guest browses a big library).
  const filas = useMemo(() => {
    const fila = (pista: Pista, i: number, seleccionada: boolean) => (
      <FilaPista
        // By position: another artist's rows reuse the same elements instead of new ones.
        key={enCola ? `${pista.id}#${i}` : i}
        pista={pista}
        posicion={i}
        total={pistas.length}
        seleccionada={seleccionada}
        sonando={enCola ? i === sonandoPosicion : pista.id === sonandoId}
        favorito={tieneRuta(favoritos, pista)}
        descargada={tieneRuta(descargas, pista)}
        estrella={estrella}
        quitar={enCola}
        quitarDeshabilitado={preparando}
        numeroDosCifras={numeroDosCifras}
        onElegir={onElegir}
        onTocar={onTocar}
        onFavorito={onFavorito}
        onQuitar={onQuitar}
      />
    );
    return { fila, hechas: new Array<ReactElement | undefined>(pistas.length) };
  }, [pistas, enCola, sonandoId, sonandoPosicion, favoritos, descargas, estrella, preparando, numeroDosCifras,
    onElegir, onTocar, onFavorito, onQuitar]);
  const hijos: ReactElement[] = [];
  for (let i = ini; i < fin; i++) {
    hijos.push(i === p.seleccion ? filas.fila(pistas[i], i, true) : (filas.hechas[i] ??= filas.fila(pistas[i], i, false)));
  }
  const Lista = p.ordenada ? 'ol' : 'ul';
  return (
    <div className={`kv-lista ${p.className ?? ''}`} ref={caja} onScroll={alDesplazar}>
      {arriba > 0 && <div className="kv-lista-hueco" style={{ height: arriba }} aria-hidden="true" />}
      <Lista className="kv-lista-filas" role="listbox" aria-label={p.etiqueta} data-total={pistas.length}>
        {hijos}
      </Lista>
      {abajo > 0 && <div className="kv-lista-hueco" style={{ height: abajo }} aria-hidden="true" />}
      {p.pie}
    </div>
  );
}

// The list the view shows now, in any skin: the queue or the chosen tracks, with the playing
// row, the selection and the player's operations taken from the view.
export function ListaVista({
  v,
  ...propias
}: { v: ContextoVista } & Pick<
  PropsListaPistas,
  'className' | 'estrella' | 'etiqueta' | 'numeroDosCifras' | 'ordenada' | 'onFavorito' | 'pie'
>) {
  const { rep, cambiar, pedirTocar } = v;
  const { estado } = rep;
  const enCola = v.e.pestana === 'cola';
  const elegir = useCallback((i: number) => cambiar({ seleccion: i }), [cambiar]);
  const tocar = useCallback((p: Pista) => pedirTocar(p), [pedirTocar]);
  return (
    <ListaPistas
      {...propias}
      pistas={v.listaActual}
      seleccion={v.seleccion}
      sonandoId={enCola ? null : (estado.actual?.id ?? null)}
      sonandoPosicion={enCola ? estado.indice : -1}
      favoritos={v.favoritos}
      descargas={v.descargas}
      enCola={enCola}
      preparando={estado.preparando}
      onElegir={elegir}
      onTocar={tocar}
      onQuitar={rep.quitarDeCola}
    />
  );
}

// The chosen track's two buttons in the second and third skins: queue it, or play it.
export function BotonesElegida({ v, clase, cola }: { v: ContextoVista; clase: string; cola: ReactNode }) {
  const { pistaElegida } = v;
  const { preparando } = v.rep.estado;
  return (
    <>
      <button
        type="button"
        className={`${clase} ${clase}-cola`}
        disabled={!pistaElegida || preparando}
        onClick={() => v.abrirConfirmacion('cola')}
      >
        {cola}
      </button>
      <button
        type="button"
        className={`${clase} ${clase}-tocar`}
        disabled={!pistaElegida || preparando}
        onClick={() => pistaElegida && v.pedirTocar(pistaElegida)}
      >
        <i className="bi bi-play-fill" aria-hidden="true" /> {preparando ? 'CARGANDO…' : 'TOCAR'}
      </button>
    </>
  );
}

// What a list shows when it has no rows.
export function ListaVacia({ icono, texto, children }: { icono: string; texto: string; children?: ReactNode }) {
  return (
    <div className="kv-lista-estado">
      <i className={`bi bi-${icono}`} aria-hidden="true" />
      <p>{texto}</p>
      {children}
    </div>
  );
}
