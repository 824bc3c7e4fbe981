import { AvisoMonedasGuardadas } from '../cobro/AvisoMonedasGuardadas';
import { textoProgreso, type Progreso } from '../puente/progreso';

export interface PropsPantallaCarga {
  progreso: Progreso;
  error?: string | null;
  onReintentar?: () => void;
}

export function PantallaCarga({ progreso, error, onReintentar }: PropsPantallaCarga) {
  const determinado = progreso.total != null && progreso.total > 0;
  const total = determinado ? (progreso.total as number) : 0;
  const porcentaje = determinado ? Math.min(100, Math.floor((progreso.actual / total) * 100)) : 0;
  const hayError = !!error;

  return (
    <div className="carga-inicio" role="status" aria-live="polite">
      <div className="carga-panel">
        <img className="carga-logo" src="/rukcantarel-pro-logo-carga.png" alt="RukCantarel Pro" />
        <div className="carga-producto">RUKCANTAREL</div>
        <h1 className="carga-titulo">{hayError ? 'No se pudo iniciar' : 'Preparando tu cantarel'}</h1>
        <p className="carga-fase">{hayError ? error : progreso.fase}</p>
        <div className="carga-medicion">
          <span>{hayError ? 'Puedes volver a intentarlo' : textoProgreso(progreso)}</span>
          <strong>{determinado && !hayError ? `${porcentaje}%` : ''}</strong>
        </div>
        <div
          className={`carga-barra${hayError ? ' fallo' : ''}${determinado ? '' : ' indeterminada'}`}
          role="progressbar"
          aria-label={progreso.fase}
          aria-valuemin={0}
          aria-valuemax={determinado ? total : undefined}
          aria-valuenow={determinado ? Math.min(progreso.actual, total) : undefined}
        >
          <div className="carga-barra-relleno" style={determinado ? { width: `${porcentaje}%` } : undefined} />
        </div>
        <AvisoMonedasGuardadas />
        {hayError && (
          <button type="button" className="btn-oro" onClick={onReintentar}>
            Reintentar
          </button>
        )}
        <p className="carga-pie">
          {hayError ? 'Revisa la conexión y vuelve a intentar.' : 'Cargando tu música y tus preferencias'}
        </p>
      </div>
    </div>
  );
}
