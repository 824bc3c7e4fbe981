import { BotonAccion, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { FilaInterruptor } from '../comun/campos';
import type { Centro } from './centro';

export function SeccionOperacion({ c }: { c: Centro }) {
  const { efectivo, vinculada } = c;
  const restablecer = () =>
    void c.ejecutarAccion('restablecer', async () => {
      c.volumen.fijar();
      await c.guardarParcial({
        volumen: 0.9,
        silenciado: false,
        aleatorio: false,
        repetir: 'no',
        tema: 'clasico',
        animarPortada: true,
      });
      if (c.montada()) c.volumen.fijar(90);
      c.fijarAviso({ texto: 'Preferencias de sonido y apariencia restablecidas.', tipo: 'exito' });
    });

  return (
    <>
      <TarjetaAjuste titulo="Créditos y control del bar" texto="Opciones del catálogo del servidor para este equipo." icono="coin">
        <FilaInterruptor
          titulo="Cobrar créditos por canción"
          texto="Aplica la tarifa vigente del servidor antes de iniciar cada canción."
          activo={efectivo.cobrarCredito !== false}
          onChange={(v) => c.cambiarAjuste({ cobrarCredito: v })}
        />
        <FilaInterruptor
          titulo="Escuchar el control remoto"
          texto="Recibe pausa, siguiente y volumen del panel; el control por equipo llega con el latido cada 30 segundos."
          activo={efectivo.escucharPanel !== false}
          onChange={(v) => c.cambiarAjuste({ escucharPanel: v })}
        />
        <div className="aj-botones">
          <button type="button" className="aj-btn" disabled={!vinculada} onClick={c.raiz.onAbrirBar}>
            <Icono nombre="shop" /> <span>Abrir panel del bar</span>
          </button>
        </div>
        {!vinculada && <p className="aj-pie-nota">Vincula tu cuenta para utilizar el panel del bar.</p>}
      </TarjetaAjuste>
      <div className="aj-rejilla-2">
        <TarjetaAjuste
          titulo="Controles del gabinete"
          texto="Personaliza todos los atajos y prueba los monederos sin agregar saldo."
          icono="keyboard"
        >
          <p className="aj-parrafo">
            Navegación, reproducción, VIP, descarga de canciones, volumen, pantalla, créditos y herramientas del operador.
          </p>
          <div className="aj-botones">
            <button type="button" className="aj-btn" onClick={() => c.irA('teclas')}>
              <Icono nombre="keyboard" /> <span>Configurar teclas y monederos</span>
            </button>
          </div>
          <p className="aj-pie-nota">El acceso de recuperación a ajustes siempre es M.</p>
        </TarjetaAjuste>
        <TarjetaAjuste titulo="Preferencias del equipo" texto="Vuelve al sonido y al aspecto iniciales." icono="arrow-counterclockwise">
          <p className="aj-parrafo">
            Restaura volumen al 90%, sonido activo, orden normal, sin repetición, tema azul y borde animado. Se conserva tu
            cuenta, biblioteca y configuración del bar.
          </p>
          <div className="aj-botones">
            <BotonAccion
              accion="restablecer"
              enCurso={c.accionEnCurso}
              etiqueta="Restablecer preferencias"
              ocupado="Restableciendo…"
              icono="arrow-counterclockwise"
              onClick={restablecer}
            />
          </div>
        </TarjetaAjuste>
      </div>
    </>
  );
}

export function TarjetaDescargasBloqueada() {
  return (
    <TarjetaAjuste
      titulo="Descargas sin internet"
      texto="Solo el dueño del bar y el administrador pueden descargar música a este equipo."
      icono="lock"
    >
      <p className="aj-parrafo">Entra con la cuenta del dueño para usar esta función.</p>
    </TarjetaAjuste>
  );
}
