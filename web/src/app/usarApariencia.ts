import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import { aplicarAcento, aplicarFondo, aplicarMovimiento, aplicarTema, direccionFondo } from '../ajustes/apariencia';
import { baseLocalObtener, rutaCodificar } from '../reproductor/medios';

// Puts the appearance values on the document element whenever they change; before the
// settings exist every member counts as absent.
export function usarApariencia(ajustes: Ajustes | null): void {
  const tema = ajustes?.tema;
  const animar = ajustes?.animarPortada;
  const acento = ajustes?.acento;
  const fondo = ajustes?.fondo;
  const ajuste = ajustes?.fondoAjuste;
  const turnoFondo = useRef(0);

  useEffect(() => aplicarTema(tema), [tema]);
  useEffect(() => aplicarMovimiento(animar), [animar]);
  useEffect(() => aplicarAcento(acento), [acento]);

  useEffect(() => {
    const turno = ++turnoFondo.current;
    baseLocalObtener()
      .then((base) => {
        if (turno !== turnoFondo.current) return;
        aplicarFondo(direccionFondo(fondo, base, rutaCodificar), ajuste);
      })
      .catch(() => {
        // without the media server's address the earlier background stays
      });
  }, [fondo, ajuste]);
}
