import { useEffect, useState } from 'react';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { InformeEquipo, Ubicacion } from '../tipos/equipo';
import { equipoEstado, equipoUbicacion } from '../puente/equipo';
import { textoDeError } from '../comun/errores';
import { EVENTO_ABRIR_PERMISOS, EVENTO_EQUIPO_ESTADO, eventoEmitir, eventoEscuchar } from '../comun/eventos';
import { guardarUbicacion } from '../equipo/ubicacion';
import { TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { FilaInterruptor } from '../comun/campos';
import { usarUnaTarea } from '../comun/usarUnaTarea';

export interface PropsTarjetaEquipo {
  ajustes: Ajustes;
  onGuardar: (parcial: AjustesParciales) => Promise<void>;
}

// "Wi‑Fi" with a non-breaking hyphen, so it never breaks across lines.
const WIFI = 'Wi\u2011Fi';

const METRICAS: readonly (readonly [string, string])[] = [
  ['heart-pulse', 'Latido de vida aproximadamente cada 30 segundos'],
  ['music-note', 'Tiempo de uso, reproducciones, cola y errores'],
  ['cpu', 'Versión, sistema, CPU y memoria de la aplicación'],
  ['hdd', `Memoria total, espacio en disco, batería, red ${WIFI} y estado de los permisos`],
];

// The server's time of the last heartbeat, or "pendiente" when there is none or it does not
// read as a date.
export function horaUltimoLatido(valor: unknown): string {
  if (typeof valor !== 'string' || !valor) return 'pendiente';
  const fecha = new Date(valor);
  return Number.isNaN(fecha.getTime()) ? 'pendiente' : fecha.toLocaleTimeString('es-MX');
}

// The settings section "Equipo y telemetría": who this device is to the server, what its
// heartbeat sends, and the location switch.
export function TarjetaEquipo({ ajustes, onGuardar }: PropsTarjetaEquipo) {
  const [estado, setEstado] = useState<InformeEquipo | null>(null);
  const [fijo, setFijo] = useState<Ubicacion | null>(null);
  const { enCurso, correr } = usarUnaTarea<'ubicacion'>();
  const ocupado = enCurso !== '';
  const [error, setError] = useState('');

  useEffect(() => {
    let vivo = true;
    equipoEstado()
      .then((e) => {
        if (vivo) setEstado(e);
      })
      .catch(() => {});
    const quitar = eventoEscuchar(EVENTO_EQUIPO_ESTADO, (e) => setEstado(e));
    return () => {
      vivo = false;
      quitar();
    };
  }, []);

  const cambiarUbicacion = (activar: boolean) =>
    correr('ubicacion', async () => {
      setError('');
      try {
        if (activar) {
          let u: Ubicacion;
          try {
            u = await equipoUbicacion();
          } catch (e) {
            setError(textoDeError(e));
            return;
          }
          setFijo(u);
          guardarUbicacion(u);
          await onGuardar({ compartirUbicacion: true });
        } else {
          setFijo(null);
          guardarUbicacion(null);
          await onGuardar({ compartirUbicacion: false });
        }
      } catch (e) {
        setError(textoDeError(e));
      }
    });

  const tipoId =
    estado?.tipoId === 'hardware' ? 'Identificador estable del dispositivo' : 'Identificador persistente de instalación';
  return (
    <>
      <TarjetaAjuste
        titulo="Identidad y estado del equipo"
        texto="Esta instalación se vincula automáticamente a tu cuenta Ondal."
        icono="pc-display"
        id="equipo-identidad-tarjeta"
      >
        <div className="equipo-identidad">
          <strong className="equipo-nombre">{estado?.nombre || 'RukCantarel'}</strong>
          <span className={`equipo-vinculo${estado?.registrado === true ? ' vinculado' : ''}`}>
            {estado?.registrado === true ? 'Equipo vinculado' : 'Esperando vinculación con Ondal'}
          </span>
          {estado?.id ? <code className="equipo-id">{estado.id}</code> : <span>Preparando identificador…</span>}
          <small>
            {(estado?.so ?? '').toUpperCase()} · {tipoId} · Último latido {horaUltimoLatido(estado?.ultimoLatido)}
          </small>
        </div>
        <p className="aj-parrafo">
          La cuenta admite sesiones en varios equipos. El administrador puede bloquear un dispositivo sin cerrar los
          demás.
        </p>
      </TarjetaAjuste>

      <TarjetaAjuste
        titulo="Telemetría y ubicación"
        texto="Información operativa para el panel de administración."
        icono="activity"
      >
        <ul className="equipo-metrica-lista">
          {METRICAS.map(([icono, texto]) => (
            <li key={icono}>
              <Icono nombre={icono} /> {texto}
            </li>
          ))}
        </ul>
        <FilaInterruptor
          titulo="Compartir ubicación del dispositivo"
          texto="Solicita permiso al sistema. Envía coordenadas y precisión al administrador de Ondal."
          activo={ajustes.compartirUbicacion === true}
          ocupado={ocupado}
          enCurso={ocupado}
          onChange={(v) => void cambiarUbicacion(v)}
        />
        {fijo && (
          <div className="equipo-ubicacion">
            <Icono nombre="geo-alt" />
            <div>
              <strong>
                {fijo.latitud.toFixed(6)}, {fijo.longitud.toFixed(6)}
              </strong>
              <small>
                Precisión aproximada: {Math.round(fijo.precision)} m · {fijo.fuente}
              </small>
            </div>
          </div>
        )}
        {error && (
          <p className="aj-mensaje error" role="alert">
            {error}
          </p>
        )}
        <p className="aj-nota">
          La ubicación depende de los sensores y del permiso del equipo; no se inventan coordenadas si no están
          disponibles. No se envían contraseñas de {WIFI}, archivos de música ni texto que escribes.
        </p>
        <p className="aj-nota">
          Historial detallado de latidos: 14 días. Sólo se conserva la última ubicación compartida; al desactivar esta
          opción se borra en el siguiente latido.
        </p>
      </TarjetaAjuste>

      <TarjetaAjuste
        titulo="Permisos del equipo"
        texto={`Ubicación, ${WIFI}, Bluetooth, archivos, cámara, micrófono y notificaciones.`}
        icono="shield-check"
      >
        <button type="button" className="aj-btn aj-btn-primario" onClick={() => eventoEmitir(EVENTO_ABRIR_PERMISOS)}>
          Revisar permisos
        </button>
        <p className="aj-nota">
          Tu panel muestra qué permisos tiene concedidos este equipo. Un permiso solo lo puede conceder quien está frente
          al equipo.
        </p>
      </TarjetaAjuste>
    </>
  );
}
