import { useCallback, useEffect, useRef, useState } from 'react';
import type { Teclado } from '../tipos/ajustes';
import type { AccesoLlamada } from './registros';
import type { MotorLlamada } from './motor';
import type { Calidad } from './reglas';
import { Mosaico } from './Mosaico';
import { ControlesMedios } from './ControlesMedios';
import { HojaInvitar } from './HojaInvitar';
import { HojaSalir } from './HojaSalir';
import { codigoParaPersonas, duracionTexto } from './formatos';
import { usarCopia } from './usarCopia';
import { vc } from './servicio';
import { usarDialogoAbierto } from '../comun/usarDialogo';

const OCULTAR_MS = 5000;

const PALABRA_CALIDAD: Record<Calidad, string> = {
  buena: 'buena',
  media: 'media',
  mala: 'mala',
  'sin-datos': 'sin datos',
};

interface Props {
  acceso: AccesoLlamada;
  motor: MotorLlamada;
  teclado: Teclado;
  onSalir: (paraTodos: boolean) => void;
}

// Keeps the display awake while the call is on screen; a refusal is ignored.
function usarPantallaDespierta(): void {
  useEffect(() => {
    let vivo = true;
    let bloqueo: WakeLockSentinel | null = null;
    const wl = (navigator as Navigator & { wakeLock?: WakeLock }).wakeLock;
    wl?.request('screen').then(
      (s) => {
        if (vivo) bloqueo = s;
        else s.release().catch(() => {});
      },
      () => {},
    );
    return () => {
      vivo = false;
      bloqueo?.release().catch(() => {});
    };
  }, []);
}

export function PantallaLlamada({ acceso, motor, teclado, onSalir }: Props) {
  const [segundos, setSegundos] = useState(0);
  const [visibles, setVisibles] = useState(true);
  const [hoja, setHoja] = useState<'invitar' | 'salir' | null>(null);
  usarDialogoAbierto(true);
  const [, copiar] = usarCopia(2000);
  const ocultar = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const t = setInterval(() => setSegundos((s) => s + 1), 1000);
    return () => clearInterval(t);
  }, []);

  const mostrar = useCallback(() => {
    setVisibles(true);
    if (ocultar.current) clearTimeout(ocultar.current);
    ocultar.current = setTimeout(() => setVisibles(false), OCULTAR_MS);
  }, []);
  useEffect(() => {
    mostrar();
    return () => {
      if (ocultar.current) clearTimeout(ocultar.current);
    };
  }, [mostrar]);

  usarPantallaDespierta();

  const pares = motor.lista();
  const codigo = codigoParaPersonas(acceso.codigo_fmt || acceso.codigo);
  const presentes = pares.length + 1;
  const max = acceso.max > 0 ? acceso.max : motor.max;
  const calidad = motor.calidadGeneral();

  let estadoTexto = 'Conectando…';
  if (motor.estado === 'en-llamada') estadoTexto = pares.length > 0 ? duracionTexto(segundos) : 'Esperando a los demás…';
  else if (motor.estado === 'reconectando') estadoTexto = 'Reconectando…';

  const salir = () => {
    if (acceso.es_anfitrion && pares.length > 0) setHoja('salir');
    else onSalir(acceso.es_anfitrion);
  };

  return (
    <div
      className={`vc-capa vc-llamada${visibles ? '' : ' sin-controles'}`}
      role="dialog"
      aria-modal="true"
      aria-label="Videollamada"
      data-estado={motor.estado}
      onPointerMove={mostrar}
      onClick={mostrar}
    >
      <header className="vc-llamada-cabecera">
        <div className="vc-llamada-titulo">
          <h2>{acceso.titulo || 'Videollamada'}</h2>
          <span className="vc-estado" role="status">
            {estadoTexto}
          </span>
        </div>
        <i
          className={`bi bi-reception-4 vc-calidad ${calidad}`}
          role="img"
          aria-label={`Calidad: ${PALABRA_CALIDAD[calidad]}`}
          title={`Calidad: ${PALABRA_CALIDAD[calidad]}`}
        />
        <button type="button" className="vc-codigo-chico" title="Copiar código" onClick={() => copiar(codigo)}>
          {codigo} <i className="bi bi-copy" aria-hidden="true" />
        </button>
      </header>

      {pares.length === 0 ? (
        <div className="vc-solo capa-centrada">
          <i className="bi bi-person-fill vc-pulso" aria-hidden="true" />
          <p>
            Comparte el código <b>{codigo}</b> o invita a un contacto.
          </p>
          <button type="button" className="vc-btn vc-principal" onClick={() => setHoja('invitar')}>
            Invitar
          </button>
        </div>
      ) : (
        <div className={`vc-rejilla n${Math.min(pares.length, 6)}`}>
          {pares.map((p) => (
            <Mosaico
              key={p.id}
              peer={p.id}
              stream={p.stream}
              nombre={p.nombre}
              silenciado={false}
              espejo={false}
              audio={p.audio}
              video={p.video}
              calidad={p.calidad}
              onQuitar={acceso.es_anfitrion ? () => void vc.expulsar(acceso.codigo, p.id).catch(() => {}) : undefined}
            />
          ))}
        </div>
      )}

      <div className="vc-propio">
        <Mosaico
          stream={motor.local}
          nombre="Tú"
          silenciado
          espejo={motor.frente}
          audio={motor.microfono}
          video={motor.camara}
          propio
        />
      </div>

      <div className="vc-controles">
        <ControlesMedios motor={motor} />
        <button type="button" className="vc-control" aria-label="Agregar personas" onClick={() => setHoja('invitar')}>
          <i className="bi bi-person-plus-fill" aria-hidden="true" />
        </button>
        <button type="button" className="vc-control vc-colgar" aria-label="Salir de la llamada" onClick={salir}>
          <i className="bi bi-telephone-x-fill" aria-hidden="true" />
        </button>
      </div>

      {hoja === 'invitar' && (
        <HojaInvitar
          acceso={acceso}
          codigo={codigo}
          presentes={presentes}
          max={max}
          onCerrar={() => setHoja(null)}
        />
      )}
      {hoja === 'salir' && (
        <HojaSalir teclado={teclado} onSoloYo={() => onSalir(false)} onTodos={() => onSalir(true)} onSeguir={() => setHoja(null)} />
      )}
    </div>
  );
}
