import { abrirDialogo } from '../shell';
import { fondoImportar } from '../puente/ajustes';
import { fondoIncluido, fondosIncluidos } from './apariencia';
import { BotonEleccion, GrupoElecciones, MarcaEleccion, MensajeTarjeta, TarjetaAjuste } from './componentes';
import { tecladoEfectivo } from '../teclado/teclas';
import { Icono } from '../comun/Icono';
import { CampoLista } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarEdicion } from './usarEdicion';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

interface Props {
  ajustes: Ajustes;
  onGuardar: (p: AjustesParciales) => Promise<void>;
}

const AJUSTES_FONDO: readonly (readonly [string, string])[] = [
  ['cover', 'Llenar toda la pantalla'],
  ['contain', 'Mostrar la imagen completa'],
];

export function idFondo(ruta: string): string {
  return ruta === '' ? 'original' : ruta;
}

export function TarjetaFondo({ ajustes, onGuardar }: Props) {
  const { aviso, accionEnCurso, ejecutarAccion } = usarEdicion(ajustes, onGuardar);
  const ocupado = accionEnCurso !== '';
  const fondo = ajustes.fondo ?? '';
  const personalizado = fondoIncluido(fondo) == null;

  // Each action is named after the control that starts it, so that control says it is busy.
  const guardar = (nombre: string, parcial: AjustesParciales) => void ejecutarAccion(nombre, () => onGuardar(parcial));

  const importar = () =>
    void ejecutarAccion('importar', async () => {
      const elegido = await abrirDialogo({
        multiple: false,
        title: 'Cambiar fondo de la cantarel',
        filters: [{ name: 'Imagen', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] }],
      });
      if (typeof elegido !== 'string' || elegido === '') return;
      const guardado = await fondoImportar(elegido);
      await onGuardar({ fondo: guardado });
    });

  return (
    <TarjetaAjuste
      titulo="Fondo de la cantarel"
      texto="Elige entre los ocho colores de la cantarel, el azul anterior o una imagen de tu establecimiento."
      icono="image-alt"
      id="aj-tarjeta-fondo"
    >
      <GrupoElecciones clase="fondos-opciones" etiqueta="Fondos de la cantarel" teclado={tecladoEfectivo(ajustes)}>
        {fondosIncluidos.map((f) => {
          const elegido = fondo === f.ruta;
          const nombre = `fondo:${idFondo(f.ruta)}`;
          return (
            <BotonEleccion
              key={f.ruta || 'original'}
              clase="fondo-opcion"
              elegida={elegido}
              id={`aj-fondo-${idFondo(f.ruta)}`}
              ocupado={ocupado}
              enCurso={accionEnCurso === nombre}
              onClick={() => guardar(nombre, { fondo: f.ruta })}
            >
              <img src={f.img} alt="" loading="lazy" />
              <span className="fondo-nombre">
                <span>{f.nombre}</span>
                <MarcaEleccion elegida={elegido} guardando={accionEnCurso === nombre} />
              </span>
            </BotonEleccion>
          );
        })}
      </GrupoElecciones>
      <div className="aj-fila-accion">
        <button
          type="button"
          className="aj-btn"
          id="aj-fondo-cargar"
          {...propsOcupado(ocupado, accionEnCurso === 'importar')}
          onClick={() => {
            if (!ocupado) importar();
          }}
        >
          {accionEnCurso === 'importar' ? <Icono nombre="arrow-repeat" clase="girando" /> : <Icono nombre="upload" />}
          <span>Cargar imagen de fondo</span>
        </button>
        {personalizado && (
          <span className="aj-pildora exito">
            <Icono nombre="image" /> Fondo personalizado activo
          </span>
        )}
      </div>
      <CampoLista
        etiqueta="Ajuste del fondo"
        valor={ajustes.fondoAjuste || 'cover'}
        opciones={AJUSTES_FONDO}
        ocupado={ocupado}
        enCurso={accionEnCurso === 'ajuste'}
        onChange={(fondoAjuste) => guardar('ajuste', { fondoAjuste })}
      />
      <p className="aj-pie-nota">
        Los fondos incluidos están disponibles sin conexión. Para un fondo personalizado se guarda una copia en este equipo:
        PNG, JPG, WEBP o GIF de hasta 12 MB.
      </p>
      <MensajeTarjeta aviso={aviso} />
    </TarjetaAjuste>
  );
}
