import { numeroEsMx } from '../comun/formato';
import { Icono, TarjetaAjuste } from './componentes';
import { porcentaje, type Centro } from './centro';
import { seccionPorId, type IdSeccion } from './secciones';

const ATAJOS: IdSeccion[] = ['biblioteca', 'reproduccion', 'pantallas'];

export function SeccionGeneral({ c }: { c: Centro }) {
  const { efectivo, fuenteLocal, vinculada, raiz } = c;
  const v = c.cuenta.verificacion;
  const estado = v ? (v.bien ? `Verificado · ${v.hora}` : 'No disponible') : vinculada ? 'Cuenta vinculada' : 'Sin vincular';
  const cat = raiz.catalogo;
  return (
    <>
      <section className="aj-bienvenida">
        <div className="aj-bienvenida-textos">
          <span className="aj-pildora brillante">
            <span className="aj-punto" /> MENÚ DEL OPERADOR
          </span>
          <h2>
            Todo en su lugar.
            <br />
            <span>Que siga la música.</span>
          </h2>
          <p>Administra tu catálogo, prepara la pantalla y ajusta el sonido sin salir de tu cantarel.</p>
          <button type="button" className="aj-btn aj-btn-primario" onClick={raiz.onVolver}>
            <span>Ir a la cantarel</span> <Icono nombre="arrow-right" />
          </button>
        </div>
        <div className="aj-vinilo" aria-hidden="true">
          <span className="aj-vinilo-etiqueta" />
        </div>
      </section>

      <div className="aj-estadisticas">
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">Fuente activa</span>
          <strong>
            <Icono nombre={fuenteLocal ? 'folder2-open' : 'cloud'} /> {fuenteLocal ? 'Este equipo' : 'Servidor Ondal'}
          </strong>
          <small>
            {fuenteLocal
              ? `${numeroEsMx((efectivo.carpetas ?? []).length)} carpetas configuradas`
              : vinculada
                ? 'Cuenta vinculada'
                : 'Requiere vincular cuenta'}
          </small>
        </div>
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">Pistas cargadas</span>
          <strong>{numeroEsMx(cat.pistas)}</strong>
          <small>{cat.cargando ? 'Actualizando catálogo…' : `${numeroEsMx(cat.categorias)} bloques en el catálogo`}</small>
        </div>
        <div className="aj-estadistica">
          <span className="aj-estadistica-etiqueta">{fuenteLocal ? 'Volumen' : 'Créditos'}</span>
          <strong>{fuenteLocal ? `${porcentaje(efectivo.volumen)}%` : numeroEsMx(raiz.creditos)}</strong>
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

      {cat.error && (
        <div className="aj-nota-caja advertencia" role="note">
          <Icono nombre="exclamation-triangle" />
          <div>
            <strong>Tu catálogo necesita atención</strong>
            <p>{cat.error}</p>
            <button type="button" className="aj-enlace" onClick={() => c.irA(fuenteLocal ? 'biblioteca' : 'cuenta')}>
              Revisar configuración →
            </button>
          </div>
        </div>
      )}
    </>
  );
}
