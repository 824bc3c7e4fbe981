import { useCallback, useRef, useState } from 'react';
import { pantallasInalambricas } from '../puente/sistema';
import { textoDeError } from '../comun/errores';
import { usarSondeo } from '../comun/usarSondeo';
import { usarCuenta } from '../cuenta/usarCuenta';
import type { ReceptorPantalla } from '../tipos/sistema';
import { MensajeTarjeta, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { FilaInterruptor } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { Aviso } from './usarEdicion';

export const SONDEO_RECEPTORES_MS = 4000;
export const CLAVE_SEGUNDA_AUTO = 'ruk-segunda-auto';

// The customer screen's address: the account's ordering address ".../pedir/<code>" made into
// ".../tv/<code>"; none when the ordering address is not of that form.
export function direccionPantallaClientes(pedidos: string | null): string | null {
  const m = pedidos ? /^(.*)\/pedir\/([a-z0-9]{6,12})$/.exec(pedidos) : null;
  return m ? `${m[1]}/tv/${m[2]}` : null;
}

function autoLeer(): boolean {
  try {
    return window.localStorage.getItem(CLAVE_SEGUNDA_AUTO) === '1';
  } catch {
    return false;
  }
}

function autoGuardar(activo: boolean): void {
  try {
    window.localStorage.setItem(CLAVE_SEGUNDA_AUTO, activo ? '1' : '0');
  } catch {
    // storage refused: the switch holds for this page only
  }
}

type Tarea = 'inalambrica' | 'abrir' | 'cerrar';

// The screen cards of devices that cast (never this desktop): mirroring to a wireless receiver,
// and the account's TV page for guests shown on one, by hand or by itself when a TV connects.
export function TarjetaPantallaInalambrica() {
  const { pedidosUrl } = usarCuenta();
  const direccion = direccionPantallaClientes(pedidosUrl);
  const [receptores, setReceptores] = useState<ReceptorPantalla[]>([]);
  const [abierta, setAbierta] = useState(false);
  const [auto, setAuto] = useState(autoLeer);
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const { enCurso: ocupado, correr, montada } = usarUnaTarea<Tarea>();

  const accion = useCallback(
    (cual: Tarea, trabajo: () => Promise<unknown>) =>
      correr(cual, async () => {
        setAviso(null);
        try {
          await trabajo();
        } catch (e) {
          if (montada()) setAviso({ texto: textoDeError(e), tipo: 'error' });
        }
      }),
    [correr, montada],
  );

  const abrir = useCallback(
    (url: string) =>
      accion('abrir', async () => {
        const r = await pantallasInalambricas('segunda_pantalla_abrir', url);
        if (montada()) setAbierta(r.abierta === true);
      }),
    [accion, montada],
  );

  const refDatos = useRef({ auto, direccion, abrir });
  refDatos.current = { auto, direccion, abrir };

  const refrescar = useCallback(async () => {
    try {
      const [pantallas, segunda] = await Promise.all([
        pantallasInalambricas('pantallas_estado'),
        pantallasInalambricas('segunda_pantalla_estado'),
      ]);
      if (!montada()) return;
      const lista = Array.isArray(pantallas.externas) ? pantallas.externas : [];
      setReceptores(lista);
      setAbierta(segunda.abierta === true);
      const d = refDatos.current;
      // Skipped while another task runs, as a press would be.
      if (d.auto && d.direccion && lista.length > 0 && segunda.abierta !== true) void d.abrir(d.direccion);
    } catch {
      // the next refresh tries again
    }
  }, [montada]);
  usarSondeo('receptores', { alInicio: true, cada: SONDEO_RECEPTORES_MS, alVolverVisible: true }, () => void refrescar());

  const cambiarAuto = (activo: boolean) => {
    setAuto(activo);
    autoGuardar(activo);
    if (activo) void refrescar();
  };

  const conectada = receptores.length > 0;
  return (
    <>
      <TarjetaAjuste
        titulo="Pantalla inalámbrica"
        texto="Refleja la cantarel en una TV o un receptor inalámbrico."
        icono="cast"
        id="tarjeta-pantalla-inalambrica"
        extra={
          <span className={`aj-pildora${conectada ? ' exito' : ''}`} id="pi-estado">
            {conectada ? 'Receptor conectado' : 'Sin receptor'}
          </span>
        }
      >
        {conectada ? (
          <ul className="pi-receptores">
            {receptores.map((r) => (
              <li key={r.id}>
                <Icono nombre="tv" /> <strong>{r.nombre}</strong>{' '}
                <small>
                  {r.ancho} × {r.alto}
                </small>
              </li>
            ))}
          </ul>
        ) : (
          <p>No hay receptores conectados. Elige uno en el selector del sistema.</p>
        )}
        <div className="aj-botones">
          <button
            type="button"
            className="aj-btn aj-btn-primario"
            {...propsOcupado(ocupado !== '', ocupado === 'inalambrica')}
            onClick={() => void accion('inalambrica', () => pantallasInalambricas('pantalla_inalambrica'))}
          >
            <Icono nombre="cast" /> <span>Elegir pantalla inalámbrica</span>
          </button>
        </div>
      </TarjetaAjuste>

      <TarjetaAjuste
        titulo="Segunda pantalla para tus clientes"
        texto="Tu lista de pedidos y el código para pedir canciones, en la TV del bar."
        icono="tv"
        id="tarjeta-segunda-pantalla"
        extra={
          <span className={`aj-pildora${abierta ? ' exito' : ''}`} id="sp-estado">
            {abierta ? 'Pantalla abierta' : 'Pantalla cerrada'}
          </span>
        }
      >
        <p id="sp-direccion">
          {direccion ?? 'Activa los pedidos por QR en tu cuenta Ondal para tener la dirección de la pantalla.'}
        </p>
        <div className="aj-botones">
          <button
            type="button"
            className="aj-btn aj-btn-primario"
            disabled={!direccion}
            {...propsOcupado(ocupado !== '', ocupado === 'abrir')}
            onClick={() => direccion && void abrir(direccion)}
          >
            <Icono nombre={ocupado === 'abrir' ? 'arrow-repeat' : 'tv'} clase={ocupado === 'abrir' ? 'girando' : ''} />{' '}
            <span>Abrir en la TV</span>
          </button>
          <button
            type="button"
            className="aj-btn"
            {...propsOcupado(ocupado !== '' || !abierta, ocupado === 'cerrar')}
            onClick={() =>
              void accion('cerrar', async () => {
                const r = await pantallasInalambricas('segunda_pantalla_cerrar');
                if (montada()) setAbierta(r.abierta === true);
              })
            }
          >
            <Icono nombre="x-circle" /> <span>Cerrar</span>
          </button>
        </div>
        <FilaInterruptor
          titulo="Mostrarla sola al conectar una TV"
          texto="Al conectar un receptor, la pantalla para tus clientes se abre sin tocar nada."
          activo={auto}
          onChange={cambiarAuto}
        />
      </TarjetaAjuste>
      <MensajeTarjeta aviso={aviso} />
    </>
  );
}
