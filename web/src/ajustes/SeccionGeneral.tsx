import { cantidadEsMx, numeroEsMx } from '../comun/formato';
import { usarCuenta } from '../cuenta/usarCuenta';
import { TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { porcentaje, type Centro } from './centro';
import { seccionPorId, type IdSeccion } from './secciones';
import { carpetasConProblema, nombreCarpeta, textoProblemaCarpeta } from './SeccionBiblioteca';
import { claveArchivoApartado, textoArchivoApartado, tituloArchivosApartados } from './archivosApartados';
import { NotaMonedas } from '../cobro/NotaMonedas';

const ATAJOS: IdSeccion[] = ['biblioteca', 'reproduccion', 'pantallas'];

export function SeccionGeneral({ c }: { c: Centro }) {
  const { efectivo, fuenteLocal, vinculada, raiz } = c;
  const { creditos } = usarCuenta();
  const v = c.cuenta.verificacion;
  const estado = v ? (v.bien ? `Verificado · ${v.hora}` : 'No disponible') : vinculada ? 'Cuenta vinculada' : 'Sin vincular';
  const cat = raiz.catalogo;
  // A library with a folder the scan cannot reach is not "all in its place".
  const faltantes = fuenteLocal ? carpetasConProblema(c) : [];
  const apartados = raiz.apartados ?? [];
  return (
    <>
      <section className="aj-bienvenida">
        <div className="aj-bienvenida-textos">
          <span className="aj-pildora brillante">
            <span className="aj-punto" /> MENÚ DEL OPERADOR
          </span>
          {faltantes.length === 0 ? (
            <h2>
              Todo en su lugar.
              <br />
              <span>Que siga la música.</span>
            </h2>
          ) : (
            <h2>
              Tu biblioteca necesita atención.
              <br />
              <span>{faltantes.length === 1 ? 'Falta una carpeta de música.' : 'Faltan carpetas de música.'}</span>
            </h2>
          )}
          <p>Administra tu catálogo, prepara la pantalla y ajusta el sonido sin salir de tu cantarel.</p>
          <button type="button" className="aj-btn aj-btn-primario" onClick={raiz.onVolver}>
            <span>Ir a la cantarel</span> <Icono nombre="arrow-right" />
          </button>
        </div>
        <div className="aj-vinilo" aria-hidden="true">
          <span className="aj-vinilo-etiqueta" />
        </div>
      </section>

      {apartados.length > 0 && (
        <div className="aj-nota-caja advertencia" role="note" id="aj-archivos-apartados">
          <Icono nombre="exclamation-triangle" />
          <div>
            <strong>{tituloArchivosApartados(apartados)}</strong>
            {apartados.map((a) => (
              <p key={claveArchivoApartado(a)}>{textoArchivoApartado(a)}</p>
            ))}
          </div>
        </div>
      )}

      <NotaMonedas className="aj-nota-caja advertencia" />

      <div className="aj-estadisticas">
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">Fuente activa</span>
          <strong>
            <Icono nombre={fuenteLocal ? 'folder2-open' : 'cloud'} /> {fuenteLocal ? 'Este equipo' : 'Servidor Ondal'}
          </strong>
          <small>
            {fuenteLocal
              ? cantidadEsMx((efectivo.carpetas ?? []).length, 'carpeta configurada', 'carpetas configuradas')
              : vinculada
                ? 'Cuenta vinculada'
                : 'Requiere vincular cuenta'}
          </small>
        </div>
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">Pistas cargadas</span>
          <strong>{numeroEsMx(cat.pistas)}</strong>
          <small>{cat.cargando ? 'Actualizando catálogo…' : `${cantidadEsMx(cat.categorias, 'bloque', 'bloques')} en el catálogo`}</small>
        </div>
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">{fuenteLocal ? 'Volumen' : 'Créditos'}</span>
          <strong>{fuenteLocal ? `${porcentaje(efectivo.volumen)}%` : creditos === null ? '—' : numeroEsMx(creditos)}</strong>
          <small>
            {fuenteLocal
              ? efectivo.silenciado
                ? 'Sonido silenciado'
                : 'Sonido del equipo'
              : efectivo.cobrarCredito !== false
                ? 'Cobro por canción activado'
                : 'Cobro por canción desactivado'}
          </small>
        </div>
      </div>

      <div className="aj-rejilla-2">
        <TarjetaAjuste titulo="Tu conexión" texto={c.nombreMostrado} icono="cloud-check">
          <dl className="aj-filas">
            <div>
              <dt>Servidor</dt>
              <dd className="aj-truncado" title={c.guardados.servidor}>
                {c.guardados.servidor}
              </dd>
            </div>
            <div>
              <dt>Estado</dt>
              <dd>
                <span className={`aj-pildora${v?.bien ? ' exito' : ''}`}>{estado}</span>
              </dd>
            </div>
          </dl>
          <div className="aj-botones">
            <button type="button" className="aj-btn" onClick={() => c.irA('cuenta')}>
              <Icono nombre="person-gear" /> <span>Administrar cuenta</span>
            </button>
          </div>
        </TarjetaAjuste>
        <TarjetaAjuste titulo="Prepara tu equipo" texto="Los ajustes que más utilizas, a un clic." icono="lightning-charge">
          <div className="aj-atajos">
            {ATAJOS.map((id) => {
              const s = seccionPorId(id);
              return (
                <button key={id} type="button" className="aj-eleccion aj-atajo" onClick={() => c.irA(id)}>
                  <span className="aj-icono-caja aj-atajo-icono">
                    <Icono nombre={s.icono} />
                  </span>
                  <span>{s.nombre}</span>
                  <Icono nombre="arrow-right" />
                </button>
              );
            })}
          </div>
        </TarjetaAjuste>
      </div>

      {(cat.error || faltantes.length > 0) && (
        <div className="aj-nota-caja advertencia" role="note">
          <Icono nombre="exclamation-triangle" />
          <div>
            <strong>Tu catálogo necesita atención</strong>
            {cat.error && <p>{cat.error}</p>}
            {faltantes.length > 0 && (
              <ul className="aj-carpetas-problema" aria-label="Carpetas que no se pudieron leer">
                {faltantes.map((f) => (
                  <li key={f.ruta}>
                    <strong title={f.ruta}>{nombreCarpeta(f.ruta)}</strong>: {textoProblemaCarpeta(f.motivo)}
                  </li>
                ))}
              </ul>
            )}
            <button type="button" className="aj-enlace" onClick={() => c.irA(fuenteLocal ? 'biblioteca' : 'cuenta')}>
              Revisar configuración →
            </button>
          </div>
        </div>
      )}
    </>
  );
}
