import { skinResolver, tablaSkins, type Skin } from '../cantarel/skins';
import { BotonEleccion, GrupoElecciones, MarcaEleccion, MensajeTarjeta, TarjetaAjuste } from './componentes';
import { tecladoEfectivo } from '../teclado/teclas';
import { Icono } from '../comun/Icono';
import { usarEdicion } from './usarEdicion';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
  onFondo: () => void;
}

// A small drawing of the skin's layout; purely decorative.
export function MiniaturaSkin({ id }: { id: Skin['id'] }) {
  const barras = [0, 1, 2, 3, 4].map((i) => <span key={i} className={i === 0 ? 'activa' : ''} />);
  const portada = (
    <span className="skin-mini-portada">
      <span className="skin-mini-disco">
        <i className="bi bi-disc" />
      </span>
    </span>
  );
  const lista = <span className="skin-mini-lista">{barras}</span>;
  return (
    <span className={`skin-mini skin-mini-${id}`} aria-hidden="true">
      <span className="skin-mini-titulo">
        <b>RUKCANTAREL</b>
        <span />
      </span>
      {id === 'brindex' && (
        <span className="skin-mini-carril">
          <span />
          <span />
          <span />
          <span />
        </span>
      )}
      <span className="skin-mini-cuerpo">
        {id === 'sotaval' ? (
          <>
            {portada}
            {lista}
          </>
        ) : (
          <>
            {lista}
            {portada}
          </>
        )}
      </span>
      <span className="skin-mini-pie">
        <span />
        <b>ONDAL</b>
      </span>
    </span>
  );
}

export function TarjetaSkins({ ajustes, onGuardar, onFondo }: Props) {
  const { aviso, accionEnCurso, ejecutarAccion } = usarEdicion(ajustes, onGuardar);
  const guardando = accionEnCurso !== '';
  // The pressed skin is always the stored one: nothing changes before the save succeeds.
  const actual = skinResolver(ajustes.skin);
  const nombreActual = tablaSkins.find((s) => s.id === actual)?.nombre ?? 'Sotaval';

  // The action is named after the skin being saved, so its card says it is busy.
  const elegir = (id: Skin['id']) => {
    if (id === actual) return;
    void ejecutarAccion(`skin:${id}`, () => onGuardar({ skin: id }));
  };

  return (
    <TarjetaAjuste
      titulo="Skins de la cantarel"
      texto="Elige la distribución y los controles. Tu fondo se conserva con cualquiera de los tres diseños."
      icono="window-stack"
      clase="skins-ajustes"
      extra={<span className="aj-pildora aj-cabecera-pildora">3 diseños</span>}
    >
      <GrupoElecciones clase="skins-opciones" etiqueta="Skins de la cantarel" teclado={tecladoEfectivo(ajustes)}>
        {tablaSkins.map((s) => {
          const elegido = s.id === actual;
          const enCurso = accionEnCurso === `skin:${s.id}`;
          return (
            <BotonEleccion
              key={s.id}
              clase="skin-opcion"
              elegida={elegido}
              id={`aj-skin-${s.id}`}
              etiqueta={s.nombre}
              ocupado={guardando}
              enCurso={enCurso}
              onClick={() => elegir(s.id)}
            >
              <MiniaturaSkin id={s.id} />
              <span className="skin-nombre">
                <Icono nombre={s.icono} />
                <strong>{s.nombre}</strong>
                <MarcaEleccion elegida={elegido} guardando={enCurso} />
              </span>
              <span className="skin-descripcion">{s.descripcion}</span>
              <span className="skin-distribucion">{s.distribucion}</span>
            </BotonEleccion>
          );
        })}
      </GrupoElecciones>
      <div className="skins-fondo-nota">
        <Icono nombre="palette" />
        <div>
          <strong>Un skin, todos tus fondos</strong>
          <p>
            Azul, morado, verde, rojo, petróleo, ámbar, grafito, fucsia o tu propia imagen. El fondo y el skin se guardan por
            separado.
          </p>
        </div>
        <button type="button" className="aj-btn" onClick={onFondo}>
          <Icono nombre="image" /> <span>Cambiar fondo</span>
        </button>
      </div>
      <p className="skins-estado" role="status">
        {guardando ? 'Guardando diseño…' : `Skin activo: ${nombreActual}. Cambia al instante y se conserva al abrir la app.`}
      </p>
      <MensajeTarjeta aviso={aviso} />
    </TarjetaAjuste>
  );
}
