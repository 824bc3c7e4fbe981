import {
  memo,
  startTransition,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
} from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { crearBusqueda } from '../catalogo/coincidencias';
import { SIN_ARTISTA } from '../catalogo/normalizar';
import { usarDialogo } from '../comun/usarDialogo';
import { textoCanciones } from './explorador';
import { tecladoEfectivo } from '../teclado/teclas';
import { TECLAS_LETRAS, TECLAS_SIMBOLOS, teclaEscribir, type EstadoCampo } from './tecladoPantalla';
import { CampoBusqueda } from './CampoBusqueda';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { TarjetaPortada } from './TarjetaPortada';
import './tarjetas.css';
import './buscador.css';

export interface PropsBuscadorMusica {
  pistas: Pista[];
  valor: string;
  ajustes: Ajustes;
  base: string;
  onCerrar: () => void;
  onAplicar: (texto: string, pista?: Pista) => void;
}

const PORTADAS_BUSQUEDA = 60;

// A key button never takes the focus from the field when pressed with the pointer.
const sinQuitarFoco = (e: MouseEvent) => e.preventDefault();

// The field shows a typed letter in the key's own frame and the matches follow once that frame
// is drawn: together, every letter waited for the search and for a repaint of the whole dialog.
// The matches render as a transition, in slices between which the web view gets on with
// drawing and answering keys: in one piece they held back the letter's own frame and the
// next key until they were done, and a newer text drops them unfinished. Keys faster than
// frames skip the matches of the texts in between.
function usarTrasCuadro(valor: string): string {
  const [tras, setTras] = useState(valor);
  useEffect(() => {
    if (tras === valor) return;
    let espera = 0;
    const cuadro = requestAnimationFrame(() => {
      espera = window.setTimeout(() => startTransition(() => setTras(valor)), 0);
    });
    return () => {
      cancelAnimationFrame(cuadro);
      clearTimeout(espera);
    };
  }, [valor, tras]);
  return tras;
}

// The search dialog: guests type on the on-screen keyboard, watch the count of matching
// songs and pick one of the first covers; the text becomes the jukebox list's filter.
export function BuscadorMusica({ pistas, valor, ajustes, base, onCerrar, onAplicar }: PropsBuscadorMusica) {
  const id = useId();
  // The field opens with its whole text selected: the first key types over it.
  const [campo, setCampo] = useState<EstadoCampo>({ texto: valor, seleccion: { inicio: 0, fin: valor.length } });
  const texto = campo.texto;
  const [simbolos, setSimbolos] = useState(false);
  const refCampo = useRef<HTMLDivElement>(null);
  const refAjustes = useRef(ajustes);
  refAjustes.current = ajustes;

  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCerrar, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, tecladoEfectivo(refAjustes.current)),
  });

  // The field opens with the focus.
  useLayoutEffect(() => {
    refCampo.current?.focus();
  }, []);

  const consulta = usarTrasCuadro(texto);
  const buscar = useMemo(() => crearBusqueda(pistas), [pistas]);
  const coinciden = useMemo(() => buscar(consulta), [buscar, consulta]);
  const total = coinciden.total;
  const primeras = useMemo(
    () => coinciden.primeras(PORTADAS_BUSQUEDA).map((i) => pistas[i]),
    [coinciden, pistas],
  );
  const vacio = texto.trim() === '';

  // Pressed with the pointer, the focus stayed in the field and goes on there; pressed with
  // keys, the focus stays on the key so the next one is a step away.
  const enfocarCampo = (boton: HTMLElement) => {
    if (document.activeElement !== boton) refCampo.current?.focus();
  };

  const escribir = (insertado: string, borrar: boolean, boton: HTMLElement) => {
    const r = teclaEscribir(texto, campo.seleccion, insertado, borrar);
    setCampo({ texto: r.texto, seleccion: { inicio: r.caret, fin: r.caret } });
    enfocarCampo(boton);
  };

  const limpiar = (boton: HTMLElement) => {
    setCampo({ texto: '', seleccion: { inicio: 0, fin: 0 } });
    enfocarCampo(boton);
  };

  const aplicarTexto = () => {
    // The matches shown may still be those of the text before the last key.
    if (buscar(texto).total > 0) onAplicar(texto.trim());
  };

  const refTexto = useRef(texto);
  refTexto.current = texto;
  const refAplicar = useRef(onAplicar);
  refAplicar.current = onAplicar;
  const elegir = useCallback((p: Pista) => refAplicar.current(refTexto.current.trim(), p), []);
  const refEscribir = useRef(escribir);
  refEscribir.current = escribir;
  const alTecla = useCallback((t: string, boton: HTMLElement) => refEscribir.current(t, false, boton), []);

  const teclas = simbolos ? TECLAS_SIMBOLOS : TECLAS_LETRAS;

  return (
    <div className="kv-modal-fondo em-fondo" {...propsFondo}>
      <div
        ref={refPanel}
        className="em-panel em-buscador"
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-titulo`}
      >
        <div className="em-cabecera">
          <span className="em-icono" aria-hidden="true">
            <i className="bi bi-search" />
          </span>
          <h2 id={`${id}-titulo`}>Buscar música</h2>
          <button type="button" className="em-cerrar" aria-label="Cerrar búsqueda" title="Cerrar" onClick={onCerrar}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>

        <div className="em-buscador-cuerpo">
          {/* A plain group, not a form: the web view kept memory for the keys of every form
              it dropped, and this dialog opens and closes all day. */}
          <div className="em-teclado">
            <div className="em-campo">
              <i className="bi bi-search" aria-hidden="true" />
              <CampoBusqueda
                ref={refCampo}
                campo={campo}
                etiqueta="Buscar canción o artista"
                indicacion="Canción, artista o género…"
                onCambiar={setCampo}
                onAceptar={aplicarTexto}
              />
            </div>

            <div className="em-utilidades">
              <button
                type="button"
                className="em-tecla em-tecla-util"
                aria-label={simbolos ? 'Mostrar letras' : 'Mostrar números y símbolos'}
                onMouseDown={sinQuitarFoco}
                onClick={() => setSimbolos((s) => !s)}
              >
                {simbolos ? 'ABC' : '123'}
              </button>
              <button
                type="button"
                className="em-tecla em-tecla-util"
                aria-label="Limpiar búsqueda"
                onMouseDown={sinQuitarFoco}
                onClick={(e) => limpiar(e.currentTarget)}
              >
                <i className="bi bi-x-circle" aria-hidden="true" /> Limpiar
              </button>
              <button
                type="button"
                className="em-tecla em-tecla-util"
                aria-label="Borrar carácter"
                onMouseDown={sinQuitarFoco}
                onClick={(e) => escribir('', true, e.currentTarget)}
              >
                <i className="bi bi-backspace" aria-hidden="true" /> Borrar
              </button>
            </div>

            <TeclasBuscador teclas={teclas} simbolos={simbolos} onTecla={alTecla} />
            <button
              type="button"
              className="em-tecla em-espacio"
              onMouseDown={sinQuitarFoco}
              onClick={(e) => escribir(' ', false, e.currentTarget)}
            >
              Espacio
            </button>

            <button type="button" className="em-aplicar" disabled={total === 0} onClick={aplicarTexto}>
              <i className={vacio ? 'bi bi-collection-play-fill' : 'bi bi-check2-circle'} aria-hidden="true" />
              {vacio ? 'Ver catálogo' : 'Ver resultados'}
            </button>
          </div>

          <ResultadosBuscador
            idTitulo={`${id}-resultados`}
            vacio={consulta.trim() === ''}
            total={total}
            primeras={primeras}
            ajustes={ajustes}
            base={base}
            onElegir={elegir}
          />
        </div>

        <div className="em-pie">
          <span>
            {total > PORTADAS_BUSQUEDA ? 'Primeras 60 canciones · Escribe para filtrar' : 'Elige una portada para ir a la canción'}
          </span>
          <span className="em-pie-tecla">Esc · Cerrar</span>
        </div>
      </div>
    </div>
  );
}

interface PropsTeclas {
  teclas: readonly string[];
  simbolos: boolean;
  onTecla: (t: string, boton: HTMLElement) => void;
}

// The key grid stays as it is while a guest types.
const TeclasBuscador = memo(function TeclasBuscador({ teclas, simbolos, onTecla }: PropsTeclas) {
  return (
    <div className={simbolos ? 'em-teclas em-teclas-simbolos' : 'em-teclas'}>
      {teclas.map((t) => (
        <button
          key={t}
          type="button"
          className="em-tecla"
          onMouseDown={sinQuitarFoco}
          onClick={(e) => onTecla(t, e.currentTarget)}
        >
          {t}
        </button>
      ))}
    </div>
  );
});

interface PropsResultados {
  idTitulo: string;
  vacio: boolean;
  total: number;
  primeras: readonly Pista[];
  ajustes: Ajustes;
  base: string;
  onElegir: (p: Pista) => void;
}

// A letter that leaves the count and the first matches as they were (the next letter of a
// title already shown) renders nothing again.
function mismosResultados(a: PropsResultados, b: PropsResultados): boolean {
  if (a.primeras.length !== b.primeras.length || a.primeras.some((p, i) => p !== b.primeras[i])) return false;
  return (
    a.idTitulo === b.idTitulo &&
    a.vacio === b.vacio &&
    a.total === b.total &&
    a.ajustes === b.ajustes &&
    a.base === b.base &&
    a.onElegir === b.onElegir
  );
}

// The count and the covers of the first matches, rendered again only when the matches change.
const ResultadosBuscador = memo(function ResultadosBuscador({
  idTitulo,
  vacio,
  total,
  primeras,
  ajustes,
  base,
  onElegir,
}: PropsResultados) {
  return (
    <section className="em-resultados" aria-labelledby={idTitulo}>
      <div className="em-resultados-cabecera">
        <h3 id={idTitulo}>{vacio ? 'Tu catálogo' : 'Resultados'}</h3>
        <span className="em-cuenta" role="status" aria-live="polite">
          {textoCanciones(total)}
        </span>
      </div>
      {total === 0 ? (
        <div className="em-vacio em-sin-coincidencias">
          <i className="bi bi-search" aria-hidden="true" />
          <p className="em-vacio-titulo">Sin coincidencias</p>
          <p>Prueba otra canción o artista.</p>
        </div>
      ) : (
        <div className="em-rejilla em-rejilla-resultados">
          {/* A card per place, not per track: new matches take over the cards already laid
              out (their text and cover change) instead of sixty cards built and torn down on
              every letter. */}
          {primeras.map((p, lugar) => (
            <TarjetaResultado key={lugar} pista={p} ajustes={ajustes} base={base} onElegir={onElegir} />
          ))}
        </div>
      )}
    </section>
  );
}, mismosResultados);

interface PropsTarjetaResultado {
  pista: Pista;
  ajustes: Ajustes;
  base: string;
  onElegir: (p: Pista) => void;
}

// A match that stays in its place while the text changes keeps its card as it is.
const TarjetaResultado = memo(function TarjetaResultado({ pista, ajustes, base, onElegir }: PropsTarjetaResultado) {
  return (
    <TarjetaPortada
      pista={pista}
      nombre={pista.titulo}
      detalle={pista.artista || pista.categoria || SIN_ARTISTA}
      ajustes={ajustes}
      base={base}
      onElegir={() => onElegir(pista)}
    />
  );
});
