import { useRef } from 'react';
import { abrirDialogo } from '../shell';
import { catalogoLocal } from '../puente/catalogo';
import { textoProgreso } from '../puente/progreso';
import { cantidadEsMx, numeroEsMx } from '../comun/formato';
import { BotonAccion, BotonEleccion, MarcaEleccion, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { propsOcupado } from '../comun/ocupado';
import { usarFocoTrasQuitar } from '../comun/usarFocoTrasQuitar';
import type { Centro } from './centro';
import type { CarpetaConProblema } from '../tipos/catalogo';

const FUENTES = [
  { id: 'servidor', titulo: 'Servidor Ondal', texto: 'Catálogo en línea, favoritos y créditos', icono: 'cloud' },
  { id: 'local', titulo: 'Carpetas de este equipo', texto: 'Tu colección local y karaoke CDG', icono: 'folder2-open' },
] as const;

export function nombreCarpeta(ruta: string): string {
  const partes = ruta.split(/[/\\]/).filter((p) => p !== '');
  return partes.length ? partes[partes.length - 1] : ruta;
}

export function textoProblemaCarpeta(motivo: CarpetaConProblema['motivo']): string {
  switch (motivo) {
    case 'no_existe':
      return 'No se encuentra la carpeta. ¿Está conectado el disco?';
    case 'no_es_carpeta':
      return 'Esta ruta no es una carpeta.';
    default:
      return 'No se puede leer la carpeta. Revisa el disco y sus permisos.';
  }
}

// The problems of the folders that are still configured, in their order.
export function carpetasConProblema(c: Centro): CarpetaConProblema[] {
  const carpetas = c.efectivo.carpetas ?? [];
  return c.biblioteca.faltantes.filter((f) => carpetas.includes(f.ruta));
}

// "la carpeta Musica" / "las carpetas Musica y Karaoke" / "las carpetas A, B y C".
export function nombrarCarpetas(lista: readonly CarpetaConProblema[]): string {
  const nombres = lista.map((f) => nombreCarpeta(f.ruta));
  if (nombres.length === 1) return `la carpeta ${nombres[0]}`;
  return `las carpetas ${nombres.slice(0, -1).join(', ')} y ${nombres[nombres.length - 1]}`;
}

// Stored folders first in their order, then the chosen ones; the first occurrence wins.
export function unirCarpetas(actuales: readonly string[], nuevas: readonly string[]): string[] {
  return [...new Set([...actuales, ...nuevas])];
}

export function SeccionBiblioteca({ c }: { c: Centro }) {
  const { efectivo, accionEnCurso, biblioteca } = c;
  const carpetas = efectivo.carpetas ?? [];
  const ocupada = !!accionEnCurso;
  const refCarpetas = useRef<HTMLUListElement>(null);
  const refAgregar = useRef<HTMLButtonElement>(null);
  const focoTrasQuitar = usarFocoTrasQuitar(refCarpetas, '.aj-carpeta button', refAgregar, carpetas.join('\n'));

  const agregar = () =>
    void c.ejecutarAccion('carpetas', async () => {
      const elegidas = await abrirDialogo({ directory: true, multiple: true, title: 'Agregar carpetas de música' });
      if (elegidas == null) return;
      const lista = Array.isArray(elegidas) ? elegidas : [elegidas];
      const antes = c.efectivo.carpetas ?? [];
      const nuevas = unirCarpetas(antes, lista.filter((r) => typeof r === 'string' && r !== ''));
      await c.guardarParcial({ carpetas: nuevas });
      c.fijarAviso({ texto: `${nuevas.length - antes.length} carpeta(s) nueva(s) agregada(s).`, tipo: 'exito' });
    });

  // Named after its folder, so that row's button is the busy one.
  const quitar = (ruta: string, posicion: number) =>
    void c.ejecutarAccion(`carpetas:${ruta}`, async () => {
      focoTrasQuitar(posicion);
      await c.guardarParcial({ carpetas: carpetas.filter((r) => r !== ruta) });
      if (c.montada()) biblioteca.setUltima(null);
    });

  const explorar = () =>
    void c.ejecutarAccion('escaneo', async () => {
      if (carpetas.length === 0) throw new Error('Agrega al menos una carpeta de música.');
      biblioteca.setProgreso({ fase: 'Buscando archivos', actual: 0, total: null, unidad: 'archivos' });
      try {
        const cat = await catalogoLocal(true, (p) => {
          if (c.montada()) biblioteca.setProgreso(p);
        });
        const pistas = cat?.pistas?.length ?? 0;
        const bloques = cat?.categorias?.length ?? 0;
        // The scan skips a folder it cannot walk without a word, so its answer alone would
        // call a library with an unplugged disk up to date.
        const faltan = await biblioteca.revisarCarpetas().catch(() => []);
        if (c.montada()) biblioteca.setUltima({ pistas, artistas: bloques, sinLeer: faltan.length });
        if (c.fuenteLocal) await c.raiz.onRecargar();
        const cuenta = `${cantidadEsMx(pistas, 'pista', 'pistas')} en ${cantidadEsMx(bloques, 'bloque', 'bloques')}`;
        c.fijarAviso(
          faltan.length === 0
            ? { texto: `Biblioteca actualizada: ${cuenta}.`, tipo: 'exito' }
            : { texto: `No se pudo leer ${nombrarCarpetas(faltan)}; la biblioteca tiene ${cuenta}.`, tipo: 'error' },
        );
      } finally {
        if (c.montada()) biblioteca.setProgreso(null);
      }
    });

  const recargar = () =>
    void c.ejecutarAccion('recarga', async () => {
      await c.raiz.onRecargar();
      c.fijarAviso({ texto: 'Catálogo actualizado.', tipo: 'exito' });
    });

  const problemas = new Map(carpetasConProblema(c).map((f) => [f.ruta, f.motivo]));
  const p = biblioteca.progreso;
  const conTotal = p != null && p.total != null && p.total > 0;
  return (
    <div className="aj-biblioteca">
      <TarjetaAjuste titulo="Origen de la música" texto="Elige el catálogo que se muestra en la cantarel." icono="music-note-list">
        <div className="aj-opciones-2" role="group" aria-label="Origen de la música">
          {FUENTES.map((f) => {
            const elegida = efectivo.fuente === f.id;
            return (
              <BotonEleccion
                key={f.id}
                clase="aj-opcion"
                elegida={elegida}
                id={`aj-fuente-${f.id}`}
                ocupado={ocupada}
                onClick={() => c.cambiarAjuste({ fuente: f.id })}
              >
                <span className="aj-icono-caja aj-opcion-icono">
                  <Icono nombre={f.icono} />
                </span>
                <span className="aj-textos">
                  <strong>{f.titulo}</strong>
                  <small>{f.texto}</small>
                </span>
                <MarcaEleccion elegida={elegida} />
              </BotonEleccion>
            );
          })}
        </div>
        {!c.fuenteLocal && !c.vinculada && (
          <p className="aj-nota advertencia">
            <Icono nombre="exclamation-triangle" /> Vincula una cuenta en Cuenta Ondal para acceder al catálogo del servidor.{' '}
            <button type="button" className="aj-enlace" onClick={() => c.irA('cuenta')}>
              Ir a cuenta →
            </button>
          </p>
        )}
      </TarjetaAjuste>

      <TarjetaAjuste titulo="Carpetas de música" texto="Incluye las subcarpetas, carátulas y archivos de karaoke." icono="folder2">
        <div className="aj-fila-accion">
          <span className="aj-contador">{carpetas.length} carpeta(s) configurada(s)</span>
          <button
            type="button"
            className="aj-btn"
            id="aj-agregar-carpeta"
            ref={refAgregar}
            {...propsOcupado(ocupada, accionEnCurso === 'carpetas')}
            onClick={agregar}
          >
            {accionEnCurso === 'carpetas' ? <Icono nombre="arrow-repeat" clase="girando" /> : <Icono nombre="folder-plus" />}
            <span>Agregar carpetas</span>
          </button>
        </div>
        {carpetas.length > 0 ? (
          <ul className="aj-lista" aria-label="Carpetas de música" ref={refCarpetas}>
            {carpetas.map((ruta, posicion) => {
              const problema = problemas.get(ruta);
              const quitando = accionEnCurso === `carpetas:${ruta}`;
              return (
                <li key={ruta} className={`aj-carpeta${problema ? ' con-problema' : ''}`}>
                  <Icono nombre={problema ? 'exclamation-triangle-fill' : 'folder-fill'} />
                  <span className="aj-textos aj-carpeta-textos">
                    <strong>{nombreCarpeta(ruta)}</strong>
                    <small title={ruta}>{ruta}</small>
                    {problema && <small className="aj-carpeta-problema">{textoProblemaCarpeta(problema)}</small>}
                  </span>
                  <button
                    type="button"
                    className="aj-btn-icono"
                    aria-label={`Quitar carpeta ${ruta}`}
                    {...propsOcupado(ocupada, quitando)}
                    onClick={() => quitar(ruta, posicion)}
                  >
                    <Icono nombre={quitando ? 'arrow-repeat' : 'x-lg'} clase={quitando ? 'girando' : ''} />
                  </button>
                </li>
              );
            })}
          </ul>
        ) : (
          <div className="aj-vacio">
            <Icono nombre="music-note-beamed" />
            <strong>Tu biblioteca empieza aquí</strong>
            <span>Agrega una carpeta para encontrar música de este equipo.</span>
          </div>
        )}
        <div className="aj-botones">
          <BotonAccion
            accion="escaneo"
            enCurso={accionEnCurso}
            etiqueta="Explorar biblioteca"
            ocupado="Explorando biblioteca…"
            icono="search"
            clase="aj-btn aj-btn-primario"
            deshabilitado={carpetas.length === 0}
            onClick={explorar}
            id="aj-explorar"
          />
          <BotonAccion
            accion="recarga"
            enCurso={accionEnCurso}
            etiqueta="Actualizar catálogo"
            ocupado="Actualizando…"
            icono="arrow-clockwise"
            deshabilitado={c.raiz.catalogo.cargando}
            onClick={recargar}
          />
        </div>
        {p && (
          <div className="aj-progreso" role="status">
            <strong>{p.fase}</strong>
            <span>{textoProgreso(p)}</span>
            <progress
              className="carga-barra"
              aria-label="Progreso de exploración"
              max={conTotal ? (p.total as number) : 1}
              value={conTotal ? p.actual : undefined}
            />
          </div>
        )}
        {biblioteca.ultima && (
          <p className={`aj-nota ${biblioteca.ultima.sinLeer > 0 ? 'advertencia' : 'exito'}`}>
            <Icono nombre={biblioteca.ultima.sinLeer > 0 ? 'exclamation-triangle' : 'check-circle'} /> Última exploración:{' '}
            {cantidadEsMx(biblioteca.ultima.pistas, 'pista', 'pistas')} ·{' '}
            {cantidadEsMx(biblioteca.ultima.artistas, 'bloque', 'bloques')}.
            {biblioteca.ultima.sinLeer > 0 && ` Sin leer: ${numeroEsMx(biblioteca.ultima.sinLeer)} carpeta(s).`}
          </p>
        )}
        <p className="aj-pie-nota">
          La exploración indexa audio, video y karaoke .cdg o .zip. La compatibilidad de reproducción depende del formato y
          del equipo.
        </p>
      </TarjetaAjuste>
    </div>
  );
}
