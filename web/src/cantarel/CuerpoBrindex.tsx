import { useId, useState, type ReactNode } from 'react';
import type { Pista } from '../tipos/catalogo';
import { cantidadEsMx, numeroEsMx } from '../comun/formato';
import { usarDialogo } from '../comun/usarDialogo';
import { usarTrasCuadro } from '../comun/usarTrasCuadro';
import { Nombre } from '../comun/Nombre';
import { CarruselPublicidad } from '../publicidad/CarruselPublicidad';
import { CodigoPedidos } from '../cobro/CodigoPedidos';
import { tecladoEfectivo } from '../teclado/teclas';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import type { ContextoVista } from './contexto';
import type { TipoBrindex } from './filtros';
import { carruselBrindex, generoCorto, paginaDe } from './geometria';
import { BotonesElegida, ListaVacia, ListaVista } from './listas';
import { Mosaico, usarArrastre } from './mosaicos';
import { CuadroFormato, LeyendaFormatos, usarMedida } from './piezas';

const temas = (n: number) => cantidadEsMx(n, 'tema', 'temas');

const mismosGrupos = (a: ContextoVista, b: ContextoVista) => a.grupos === b.grupos && a.grupoIndice === b.grupoIndice;

// The tiles follow the songs a frame later: the frame that answers a key repaints the list
// alone, not the whole body between it and the tiles.
function Carrusel({ v: actual }: { v: ContextoVista }) {
  const v = usarTrasCuadro(actual, mismosGrupos);
  const [ref, { ancho, alto }] = usarMedida<HTMLDivElement>(v.activa);
  const { lado, anchoMosaico, columnas } = carruselBrindex(ancho, alto);
  const porPagina = 2 * columnas;
  const { grupos, grupoIndice: gi } = v;
  const { inicio } = paginaDe(gi, porPagina);
  const visibles = grupos.slice(inicio, inicio + porPagina);
  const mover = (paso: number) => v.elegirGrupo(Math.min(grupos.length - 1, Math.max(0, gi + paso)));
  const arrastre = usarArrastre((paso) => {
    const destino = inicio + paso * porPagina;
    if (destino >= 0 && destino < grupos.length) v.elegirGrupo(destino);
  });
  return (
    <section className="bx-carrusel" aria-label="Artistas">
      <div className="bx-carrusel-cabeza">
        <span className="bx-carrusel-titulo">
          <i className="bi bi-collection-play-fill" aria-hidden="true" /> Artistas
        </span>
        <span className="bx-carrusel-posicion">
          {grupos.length === 0 ? '0 de 0' : `${numeroEsMx(gi + 1)} de ${numeroEsMx(grupos.length)}`}
        </span>
      </div>
      <div className="bx-carrusel-cuerpo">
        <button
          type="button"
          className="bx-carrusel-flecha"
          aria-label="Artista anterior"
          title="Artista anterior"
          disabled={gi <= 0}
          onClick={() => mover(-1)}
        >
          <i className="bi bi-chevron-left" aria-hidden="true" />
        </button>
        <div className="bx-mosaicos-caja" ref={ref} {...arrastre}>
          <div
            className="bx-mosaicos"
            style={{
              gridTemplateColumns: `repeat(${Math.max(1, Math.min(columnas, visibles.length))}, ${anchoMosaico}px)`,
              gridAutoRows: `${lado}px`,
              ['--bx-lado' as string]: `${lado}px`,
            }}
          >
          {visibles.map((g, i) => (
            <Mosaico
              key={g.clave}
              grupo={g}
              posicion={inicio + i}
              elegido={inicio + i === gi}
              saturacion={50}
              luminosidad={32}
              fondoFinal="#06122c"
              ajustes={v.ajustes}
              onElegir={v.elegirGrupo}
            />
          ))}
          </div>
        </div>
        <button
          type="button"
          className="bx-carrusel-flecha"
          aria-label="Artista siguiente"
          title="Artista siguiente"
          disabled={gi >= grupos.length - 1}
          onClick={() => mover(1)}
        >
          <i className="bi bi-chevron-right" aria-hidden="true" />
        </button>
      </div>
    </section>
  );
}

function FilaPestanas({ v, onCola }: { v: ContextoVista; onCola: () => void }) {
  const { e } = v;
  const cola = v.rep.estado.cola.length;
  const tipo = (t: TipoBrindex) => (
    <button
      type="button"
      className={e.tipoBrindex === t && e.pestana !== 'cola' ? 'bx-tipo bx-activo' : 'bx-tipo'}
      aria-pressed={e.tipoBrindex === t && e.pestana !== 'cola'}
      onClick={() => v.cambiar({ tipoBrindex: t, pestana: 'todo', grupoClave: null, seleccion: 0 })}
    >
      {t}
    </button>
  );
  const alternar = (p: 'favoritos' | 'descargas', texto: string, icono: string) => (
    <button
      type="button"
      className={e.pestana === p ? 'bx-tipo bx-activo' : 'bx-tipo'}
      aria-pressed={e.pestana === p}
      onClick={() => v.cambiar({ pestana: e.pestana === p ? 'todo' : p, grupoClave: null, seleccion: 0 })}
    >
      <i className={`bi bi-${icono}`} aria-hidden="true" /> {texto}
    </button>
  );
  return (
    <div className="bx-pestanas">
      <button type="button" className="bx-genero" onClick={() => v.abrirExplorador('generos')}>
        <i className="bi bi-vinyl-fill" aria-hidden="true" /> Género: {e.genero !== null ? generoCorto(e.genero) : 'todos'}
      </button>
      <div className="bx-tipos" role="group" aria-label="Tipo">
        {tipo('karaokes')}
        {tipo('musica')}
        {tipo('videos')}
      </div>
      <button type="button" className="bx-tipo bx-cola" aria-label={`Ver la cola, ${temas(cola)}`} onClick={onCola}>
        <i className="bi bi-music-note-list" aria-hidden="true" /> Cola
        {cola > 0 && <span className="bx-insignia">{numeroEsMx(cola)}</span>}
      </button>
      {alternar('favoritos', 'Favoritos', 'star-fill')}
      {v.descargas.size > 0 && alternar('descargas', 'Sin internet', 'cloud-check-fill')}
    </div>
  );
}

function MarcoCanciones({ v }: { v: ContextoVista }) {
  const { estado } = v.rep;
  const enCola = v.e.pestana === 'cola';
  const total = v.listaActual.length;
  const grupo = enCola ? null : (v.grupoElegido?.nombre ?? null);
  const titulo = enCola ? 'Cola de reproducción' : (grupo ?? 'Sin selección');
  return (
    <section className="bx-marco bx-canciones" aria-label="Canciones">
      <div className="bx-marco-cabeza">
        <h2 className="bx-marco-titulo">{grupo !== null ? <Nombre texto={grupo} /> : titulo}</h2>
        <span className="bx-posicion">
          {total === 0 ? '0 de 0' : `${numeroEsMx(v.seleccion + 1)} de ${numeroEsMx(total)}`}
        </span>
        <BotonesElegida v={v} clase="bx-boton" cola="+ COLA" />
      </div>
      <div className={estado.sonando ? 'bx-ecualizador bx-vivo' : 'bx-ecualizador'} aria-hidden="true">
        {Array.from({ length: 24 }, (_, i) => (
          <span key={i} style={{ animationDelay: `${(i * 137) % 900}ms` }} />
        ))}
      </div>
      {total === 0 ? (
        <ListaVacia
          icono={enCola ? 'music-note-list' : 'inbox'}
          texto={enCola ? 'La cola está vacía.' : 'No hay canciones con este filtro.'}
        />
      ) : (
        <ListaVista v={v} className="bx-lista" estrella="boton" numeroDosCifras etiqueta={titulo} onFavorito={v.favoritoAlternar} />
      )}
    </section>
  );
}

function BotonRedondo({ etiqueta, titulo, onClick, children, disabled }: {
  etiqueta: string;
  titulo?: string;
  onClick: () => void;
  children: ReactNode;
  disabled?: boolean;
}) {
  return (
    <button type="button" className="bx-redondo" aria-label={etiqueta} title={titulo ?? etiqueta} onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}

function MarcoLateral({ v }: { v: ContextoVista }) {
  return (
    <section className="bx-marco bx-lateral" aria-label="Publicidad y controles">
      {/* The advertising alone: it always shows something (the logo without slides), and a
          layer under it would peek out beside its 16:9 box. */}
      <div className={v.pedidosUrl ? 'bx-pantalla bx-con-codigo' : 'bx-pantalla'}>
        <div className="bx-anuncio">
          <CarruselPublicidad ajustes={v.ajustes} />
        </div>
        {v.pedidosUrl && <CodigoPedidos url={v.pedidosUrl} />}
      </div>
      <LeyendaFormatos mayusculas />
      <div className="bx-botonera">
        <BotonRedondo etiqueta="Artista anterior" onClick={() => v.bloqueMover(-1)}>
          <i className="bi bi-caret-left-fill" aria-hidden="true" />
        </BotonRedondo>
        <BotonRedondo etiqueta="Subir en la lista" onClick={() => v.navegar('subir')}>
          <i className="bi bi-caret-up-fill" aria-hidden="true" />
        </BotonRedondo>
        <BotonRedondo etiqueta="Artista siguiente" onClick={() => v.bloqueMover(1)}>
          <i className="bi bi-caret-right-fill" aria-hidden="true" />
        </BotonRedondo>
        <BotonRedondo etiqueta="Bajar en la lista" onClick={() => v.navegar('bajar')}>
          <i className="bi bi-caret-down-fill" aria-hidden="true" />
        </BotonRedondo>
        <BotonRedondo
          etiqueta="Tocar la canción elegida"
          disabled={!v.pistaElegida || v.rep.estado.preparando}
          onClick={() => v.pistaElegida && v.pedirTocar(v.pistaElegida)}
        >
          <b>OK</b>
        </BotonRedondo>
        <BotonRedondo etiqueta="ABC" titulo="Filtrar por la primera letra" onClick={() => v.abrirExplorador('letras')}>
          <b>ABC</b>
        </BotonRedondo>
        <BotonRedondo etiqueta="GEN" titulo="Elegir género" onClick={() => v.abrirExplorador('generos')}>
          <b>GEN</b>
        </BotonRedondo>
        <BotonRedondo etiqueta="ART" titulo="Elegir artista" onClick={() => v.abrirExplorador('artistas')}>
          <b>ART</b>
        </BotonRedondo>
        <BotonRedondo etiqueta="Buscar canción o artista" onClick={v.abrirBuscador}>
          <i className="bi bi-search" aria-hidden="true" />
        </BotonRedondo>
      </div>
    </section>
  );
}

function DialogoCola({ v, onCerrar }: { v: ContextoVista; onCerrar: () => void }) {
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCerrar, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, tecladoEfectivo(v.ajustes)),
  });
  const id = useId();
  const { estado } = v.rep;
  const n = estado.cola.length;
  const tocar = (p: Pista) => {
    v.pedirTocar(p);
    onCerrar();
  };
  return (
    <div className="kv-modal-fondo em-fondo" {...propsFondo}>
      <div ref={refPanel} className="em-panel bx-dialogo-cola" role="dialog" aria-modal="true" aria-labelledby={`${id}-t`}>
        <div className="em-cabecera">
          <span className="em-icono" aria-hidden="true">
            <i className="bi bi-music-note-list" />
          </span>
          <h2 id={`${id}-t`}>Cola de reproducción</h2>
          <span className="bx-dialogo-cuenta">{n === 0 ? 'vacía' : temas(n)}</span>
          <button type="button" className="em-cerrar" aria-label="Cerrar" onClick={onCerrar}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>
        {n === 0 ? (
          <p className="bx-dialogo-vacia">No hay temas en espera. Elige una canción y pulsa «+ COLA».</p>
        ) : (
          <ol className="bx-dialogo-filas">
            {estado.cola.map((p, i) => {
              const actual = i === estado.indice;
              return (
                <li key={`${p.id}#${i}`} className={actual ? 'bx-dialogo-fila bx-sonando' : 'bx-dialogo-fila'} onDoubleClick={() => tocar(p)}>
                  <CuadroFormato pista={p} />
                  <span className="kv-fila-numero">{String(i + 1).padStart(2, '0')}</span>
                  <span className="kv-fila-textos">
                    <span className="kv-fila-titulo">
                      <Nombre texto={p.titulo} />
                      {actual && <span className="bx-marca-sonando"> sonando</span>}
                    </span>
                    <span className="kv-fila-artista"><Nombre texto={p.artista || p.categoria} /></span>
                  </span>
                  {!actual && (
                    <button type="button" className="bx-mini" aria-label={`Tocar ahora ${p.titulo}`} onClick={() => tocar(p)}>
                      <i className="bi bi-play-fill" aria-hidden="true" />
                    </button>
                  )}
                  <button
                    type="button"
                    className="bx-mini"
                    aria-label="Quitar de la cola"
                    title="Quitar de la cola"
                    disabled={estado.preparando}
                    onClick={() => v.rep.quitarDeCola(i)}
                  >
                    <i className="bi bi-x-lg" aria-hidden="true" />
                  </button>
                </li>
              );
            })}
          </ol>
        )}
      </div>
    </div>
  );
}

// Second skin: artist tiles above, the chosen artist's songs below, turquoise frames.
export function CuerpoBrindex({ v }: { v: ContextoVista }) {
  const [colaAbierta, setColaAbierta] = useState(false);
  const n = v.rep.estado.cola.length;
  return (
    <main className="bx-cuerpo">
      <Carrusel v={v} />
      <FilaPestanas v={v} onCola={() => setColaAbierta(true)} />
      <div className="bx-centro">
        <MarcoCanciones v={v} />
        <MarcoLateral v={v} />
      </div>
      <div className="bx-franja">
        <button type="button" className="bx-espera" onClick={() => setColaAbierta(true)}>
          <i className="bi bi-hourglass-split" aria-hidden="true" /> {n === 0 ? 'No hay temas en espera' : `${temas(n)} en espera`}
        </button>
        <span className="bx-franja-texto">{v.pedidosUrl ? 'PIDE TU CANCIÓN CON TU CELULAR' : v.ajustes.nombre}</span>
        <span className="bx-franja-marca">RUKCANTAREL PRO</span>
      </div>
      {colaAbierta && <DialogoCola v={v} onCerrar={() => setColaAbierta(false)} />}
    </main>
  );
}
