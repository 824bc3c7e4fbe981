import { BotonEleccion, MarcaEleccion, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { FilaInterruptor } from '../comun/campos';
import { FOCO_SKIN, type Centro } from './centro';
import { TarjetaFondo } from './TarjetaFondo';
import { TarjetaPresentacion } from './TarjetaPresentacion';
import { TarjetaPortadas } from './TarjetaPortadas';

const TEMAS = [
  { id: 'clasico', nombre: 'Original', texto: 'Los colores del skin y del fondo que elegiste' },
  { id: 'noche', nombre: 'Noche', texto: 'Un ambiente más suave y oscuro' },
] as const;

export function TarjetaIluminacion({ c }: { c: Centro }) {
  const tema = c.efectivo.tema;
  return (
    <TarjetaAjuste titulo="Iluminación" texto="Ajusta el ambiente sin cambiar el skin ni el fondo." icono="palette">
      <div className="aj-temas" role="group" aria-label="Iluminación">
        {TEMAS.map((t) => {
          const elegido = tema === t.id;
          return (
            <BotonEleccion key={t.id} clase="aj-tema" elegida={elegido} id={`aj-tema-${t.id}`} onClick={() => c.cambiarAjuste({ tema: t.id })}>
              <span className={`aj-tema-preview ${t.id}`} aria-hidden="true">
                <span className="aj-tema-portada" />
                <span className="aj-tema-barras">
                  <span />
                  <span />
                  <span />
                  <span />
                </span>
              </span>
              <span className="aj-tema-nombre">
                <strong>{t.nombre}</strong>
                <MarcaEleccion elegida={elegido} />
              </span>
              <small>{t.texto}</small>
            </BotonEleccion>
          );
        })}
      </div>
    </TarjetaAjuste>
  );
}

export function TarjetaMovimiento({ c }: { c: Centro }) {
  return (
    <TarjetaAjuste titulo="Luz y movimiento" texto="Neón que recorre la portada y el renglón seleccionado." icono="stars">
      <FilaInterruptor
        titulo="Animar el borde de la portada"
        texto="La luz avanza por el contorno, cambia de color y acompaña la canción seleccionada."
        activo={c.efectivo.animarPortada !== false}
        onChange={(v) => c.cambiarAjuste({ animarPortada: v })}
      />
      <p className="aj-pie-nota">También se respeta la preferencia de movimiento reducido del sistema.</p>
    </TarjetaAjuste>
  );
}

export function SeccionApariencia({ c }: { c: Centro }) {
  return (
    <>
      <TarjetaPresentacion ajustes={c.efectivo} onGuardar={c.guardarParcial} />
      <TarjetaAjuste
        titulo="Skins y distribución"
        texto="Cambia la distribución del programa conservando tu fondo."
        icono="window-stack"
        clase="aj-card-enlace"
      >
        <button type="button" className="aj-btn" id="aj-ir-skins" onClick={() => c.irA('skins', FOCO_SKIN)}>
          <span>Elegir skin de la cantarel</span> <Icono nombre="arrow-right" />
        </button>
      </TarjetaAjuste>
      <TarjetaFondo ajustes={c.efectivo} onGuardar={c.guardarParcial} />
      <TarjetaPortadas ajustes={c.efectivo} onGuardar={c.guardarParcial} />
      <div className="aj-rejilla-2">
        <TarjetaIluminacion c={c} />
        <TarjetaMovimiento c={c} />
      </div>
    </>
  );
}
