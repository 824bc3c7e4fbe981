import type { ReactNode, Ref } from 'react';

export interface PropsAvisoPantalla {
  // Its style class: the strip or the floating line it is drawn as.
  clase: string;
  // "alert" for a failure the operator must see, "status" otherwise.
  rol?: 'status' | 'alert';
  // A Bootstrap icon name shown before the text.
  icono?: string;
  // A click anywhere on the notice dismisses it.
  onCerrar?: () => void;
  ref?: Ref<HTMLDivElement>;
  children: ReactNode;
}

// A notice laid over the jukebox: the bar's message, the offline strip, a passing notice, a
// failed save.
export function AvisoPantalla({ clase, rol = 'status', icono, onCerrar, ref, children }: PropsAvisoPantalla) {
  return (
    <div ref={ref} className={clase} role={rol} onClick={onCerrar}>
      {icono && (
        <>
          <i className={`bi bi-${icono}`} aria-hidden="true" />{' '}
        </>
      )}
      {children}
    </div>
  );
}
