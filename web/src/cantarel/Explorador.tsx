import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Ajustes, Teclado } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import { textoClave, type Conteo } from '../catalogo/normalizar';
import { usarDialogo } from '../comun/usarDialogo';
import { enfocables, enfocar } from '../comun/enfoque';
import { cantidadEsMx, numeroEsMx } from '../comun/formato';
import { Nombre } from '../comun/Nombre';
import { tecladoEfectivo } from '../teclado/teclas';
import {
  entradasVisibles,
  LETRAS_EXPLORADOR,
  letrasConArtistas,
  clavesDeEntradas,
  letraTecleada,
  paginaExplorador,
  PASO_EXPLORADOR,
  representantes,
  textoCanciones,
} from './explorador';
import { direccionDeTecla, teclaEnDialogo } from '../teclado/teclasDialogo';
import { CampoBusqueda } from './CampoBusqueda';
import type { EstadoCampo } from './tecladoPantalla';
import { PortadaGenero } from './PortadaGenero';
import { TarjetaPortada } from './TarjetaPortada';
import './tarjetas.css';
import './explorador.css';

export interface PropsExplorador {
  pistas: Pista[];
  ajustes: Ajustes;
  base: string;
  // "letras", "generos", or artists for anything else.
  modo: string;
  artistas: Conteo[];
  generos: Conteo[];
  artista: string | null;
  genero: string | null;
  letra: string | null;
  onCerrar: () => void;
  onArtista: (nombre: string | null) => void;
  onGenero: (nombre: string | null) => void;
  onLetra: (letra: string) => void;
}

const TITULOS = {
  letras: { titulo: 'Abecedario', icono: 'alphabet-uppercase' },
  generos: { titulo: 'Géneros musicales', icono: 'vinyl-fill' },
  artistas: { titulo: 'Artistas', icono: 'people-fill' },
};

const SELECTOR_LETRA = 'button.em-letra:not([disabled])';

// Moving through the alphabet keys: next and previous round the enabled keys, first, last.
function letraVecina(panel: HTMLElement, e: KeyboardEvent, teclado: Teclado): HTMLButtonElement | null {
  const letras = Array.from(panel.querySelectorAll<HTMLButtonElement>(SELECTOR_LETRA));
  if (letras.length === 0) return null;
  if (e.key === 'Home') return letras[0];
  if (e.key === 'End') return letras[letras.length - 1];
  // The arrows, and the keys the operator gave to moving through lists.
  const direccion = direccionDeTecla(e, teclado);
  if (!direccion) return null;
  const paso = direccion === 'derecha' || direccion === 'abajo' ? 1 : -1;
  const i = letras.indexOf(document.activeElement as HTMLButtonElement);
  if (i < 0) return paso > 0 ? letras[0] : letras[letras.length - 1];
  return letras[(i + paso + letras.length) % letras.length];
}

// The dialog in which a guest picks an artist, a genre or a first letter to filter the list.
export function Explorador(props: PropsExplorador) {
  const { pistas, ajustes, base, artistas, generos, artista, genero, letra, onCerrar, onArtista, onGenero, onLetra } =
    props;
  const modo = props.modo === 'letras' || props.modo === 'generos' ? props.modo : 'artistas';
  const id = useId();
  const [campoFiltro, setCampoFiltro] = useState<EstadoCampo>({ texto: '', seleccion: { inicio: 0, fin: 0 } });
  const filtro = campoFiltro.texto;
  const [mostrar, setMostrar] = useState(PASO_EXPLORADOR);
  // Position of the entry that takes the focus after "Mostrar más" (its button goes away).
  const [enfocarEn, setEnfocarEn] = useState<number | null>(null);
  const refCampo = useRef<HTMLDivElement>(null);
  const refLista = useRef<HTMLDivElement>(null);

  const conArtistas = useMemo(() => letrasConArtistas(artistas), [artistas]);
  const refVivo = useRef({ conArtistas, onLetra, ajustes });
  refVivo.current = { conArtistas, onLetra, ajustes };

  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCerrar, {
    alTeclear: (e, panel) => {
      const { conArtistas: letras, onLetra: elegir, ajustes: a } = refVivo.current;
      const teclado = tecladoEfectivo(a);
      if (modo !== 'letras') {
        teclaEnDialogo(e, panel, teclado);
        return;
      }
      const vecina = letraVecina(panel, e, teclado);
      if (vecina) {
        e.preventDefault();
        e.stopPropagation();
        enfocar(vecina);
        return;
      }
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      const l = letraTecleada(e.key);
      if (l !== null) {
        e.preventDefault();
        e.stopPropagation();
        if (letras.has(l)) elegir(l);
      }
    },
  });

  // The focus starts on the chosen letter (else the first one there is) or on the filter.
  useLayoutEffect(() => {
    const panel = refPanel.current;
    if (!panel) return;
    let destino: HTMLElement | null =
      modo === 'letras'
        ? (panel.querySelector<HTMLElement>(`${SELECTOR_LETRA}[aria-pressed="true"]`) ??
          panel.querySelector<HTMLElement>(SELECTOR_LETRA))
        : refCampo.current;
    destino ??= panel.querySelector<HTMLElement>('button:not([disabled])');
    destino?.focus();
    // Only when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const lista = modo === 'generos' ? generos : artistas;
  const claves = clavesDeEntradas(lista);
  const visibles = useMemo(() => entradasVisibles(lista, claves, filtro), [lista, claves, filtro]);
  const { mostradas, restantes } = paginaExplorador(visibles.length, mostrar);
  const caras = useMemo(() => (modo === 'artistas' ? representantes(pistas) : null), [modo, pistas]);
  const claveGenero = genero === null ? null : textoClave(genero);
  const claveArtista = artista === null ? null : textoClave(artista);

  useEffect(() => {
    if (enfocarEn === null) return;
    const entrada = refLista.current?.children[enfocarEn];
    const boton = entrada instanceof HTMLElement ? enfocables(entrada)[0] : null;
    if (boton) enfocar(boton);
    setEnfocarEn(null);
  }, [enfocarEn]);

  const cambiarFiltro = (campo: EstadoCampo) => {
    setCampoFiltro(campo);
    if (campo.texto !== filtro) setMostrar(PASO_EXPLORADOR);
  };
  const mostrarMas = () => {
    setEnfocarEn(mostradas);
    setMostrar((m) => m + PASO_EXPLORADOR);
  };

  const { titulo, icono } = TITULOS[modo];
  const cuentaLista = (n: number) =>
    modo === 'generos' ? cantidadEsMx(n, 'género', 'géneros') : cantidadEsMx(n, 'artista', 'artistas');

  return (
    <div className="kv-modal-fondo em-fondo" {...propsFondo}>
      <div
        ref={refPanel}
        className={`em-panel em-explorador em-explorador-${modo}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-titulo`}
      >
        <div className="em-cabecera">
          <span className="em-icono" aria-hidden="true">
            <i className={`bi bi-${icono}`} />
          </span>
          <h2 id={`${id}-titulo`}>{titulo}</h2>
          <button type="button" className="em-cerrar" aria-label="Cerrar explorador" title="Cerrar" onClick={onCerrar}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>

        {modo === 'letras' ? (
          <div className="em-abecedario" role="group" aria-label="Primera letra del artista">
            {LETRAS_EXPLORADOR.map((l) => (
              <button
                key={l}
                type="button"
                className="em-letra"
                disabled={!conArtistas.has(l)}
                aria-pressed={l === letra}
                onClick={() => onLetra(l)}
              >
                {l}
              </button>
            ))}
          </div>
        ) : (
          <>
            <div className="em-explorador-barra">
              <div className="em-filtro">
                <i className="bi bi-search" aria-hidden="true" />
                <CampoBusqueda
                  ref={refCampo}
                  campo={campoFiltro}
                  etiqueta={modo === 'generos' ? 'Buscar género' : 'Buscar artista'}
                  indicacion={modo === 'generos' ? 'Buscar género…' : 'Buscar artista…'}
                  maximo={160}
                  onCambiar={cambiarFiltro}
                />
              </div>
              <button
                type="button"
                className="em-todos"
                onClick={() => (modo === 'generos' ? onGenero(null) : onArtista(null))}
              >
                <i className={`bi ${modo === 'generos' ? 'bi-collection-play' : 'bi-people'}`} aria-hidden="true" />
                {modo === 'generos' ? 'Todos los géneros' : 'Todos los artistas'}
              </button>
            </div>
            <div className="em-explorador-cuerpo">
              {visibles.length === 0 ? (
                <p className="em-vacio">
                  <i className="bi bi-search" aria-hidden="true" /> Sin coincidencias.
                </p>
              ) : (
                <div ref={refLista} className={modo === 'generos' ? 'em-rejilla em-rejilla-generos' : 'em-rejilla'}>
                  {visibles.slice(0, mostradas).map((e) => {
                    const k = textoClave(e.nombre);
                    if (modo === 'generos') {
                      const elegido = k === claveGenero;
                      return (
                        <button
                          key={k}
                          type="button"
                          className={elegido ? 'em-genero em-genero-elegido' : 'em-genero'}
                          aria-pressed={elegido}
                          aria-label={`${e.nombre}, ${textoCanciones(e.total)}`}
                          onClick={() => onGenero(e.nombre)}
                        >
                          <PortadaGenero nombre={e.nombre} />
                          <span className="em-genero-nombre"><Nombre texto={e.nombre} /></span>
                          <span className="em-genero-total">{textoCanciones(e.total)}</span>
                        </button>
                      );
                    }
                    return (
                      <TarjetaPortada
                        key={k}
                        pista={caras?.get(k) ?? null}
                        nombre={e.nombre}
                        detalle={textoCanciones(e.total)}
                        ajustes={ajustes}
                        base={base}
                        seleccionada={k === claveArtista}
                        onElegir={() => onArtista(e.nombre)}
                      />
                    );
                  })}
                </div>
              )}
              {restantes > 0 && (
                <button type="button" className="em-mas" onClick={mostrarMas}>
                  <i className="bi bi-chevron-double-down" aria-hidden="true" /> Mostrar más ({numeroEsMx(restantes)})
                </button>
              )}
            </div>
          </>
        )}

        <div className="em-pie">
          {modo !== 'letras' && (
            <span role="status" aria-live="polite">
              {cuentaLista(visibles.length)}
            </span>
          )}
          <span className="em-pie-tecla">Esc · Cerrar</span>
        </div>
      </div>
    </div>
  );
}
