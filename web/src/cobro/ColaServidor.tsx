import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Reproductor } from '../reproductor/usarReproductor';
import { ondalCola, ondalColaEstado } from '../puente/cobro';
import { dispositivoKiosco } from '../puente/sistema';
import { usarSondeo } from '../comun/usarSondeo';
import {
  candidatosAmbiente,
  entradaAmbiente,
  informesDeCambio,
  OCIO_AMBIENTE_MS,
  ociosoAlFinal,
  pedidosOfrecer,
  reproductorOcioso,
  SONDEO_PEDIDOS_MS,
  TICK_AMBIENTE_MS,
} from './pedidos';

export interface PropsColaServidor {
  ajustes: Ajustes;
  pistas: Pista[];
  rep: Reproductor;
  fuente: 'local' | 'servidor';
}

// The jukebox screen's invisible worker for the account server: guests' requests from their
// phones enter the player every 8 s and are reported as they start and stop, a random server
// song fills a silence at the end of the queue when ambient music is on, and the kiosk flag
// goes to the back end. It lives as long as the jukebox screen, also while it is hidden.
export function ColaServidor({ ajustes, pistas, rep, fuente }: PropsColaServidor) {
  const refRep = useRef(rep);
  refRep.current = rep;
  const refPistas = useRef(pistas);
  refPistas.current = pistas;
  // Requests handed to the player during this run: never offered again, even after a restart
  // of the poll.
  const entregados = useRef(new Set<number>()).current;

  const servidor = fuente === 'servidor';
  usarSondeo(servidor && ajustes.token ? ajustes.token : null, { alInicio: true, cada: SONDEO_PEDIDOS_MS }, (vigente) => {
    ondalCola()
      .then((r) => {
        const items = r && typeof r === 'object' ? r.items : undefined;
        if (!vigente() || !Array.isArray(items)) return;
        const reproductor = refRep.current;
        pedidosOfrecer(items, refPistas.current, reproductor, reproductorOcioso(reproductor.estado), entregados);
      })
      .catch(() => {});
  });

  // Reports follow the current entry; a failed one is not sent again.
  const idActual = rep.estado.actual?.id;
  const previa = useRef<Pista | null>(null);
  useEffect(() => {
    const actual = refRep.current.estado.actual;
    for (const [id, nuevo] of informesDeCambio(previa.current, actual)) ondalColaEstado(id, nuevo).catch(() => {});
    previa.current = actual;
  }, [idActual]);

  const ambiente = servidor && ajustes.ambienteActivo === true;
  const refGenero = useRef(ajustes.ambienteGenero);
  refGenero.current = ajustes.ambienteGenero;
  useEffect(() => {
    if (!ambiente) return;
    let desde: number | null = null;
    const tick = () => {
      const reproductor = refRep.current;
      if (!ociosoAlFinal(reproductor.estado)) {
        desde = null;
        return;
      }
      const ahora = Date.now();
      if (desde === null) {
        desde = ahora;
        return;
      }
      if (ahora - desde < OCIO_AMBIENTE_MS) return;
      const candidatos = candidatosAmbiente(refPistas.current, refGenero.current ?? '');
      if (candidatos.length === 0) return;
      const pista = candidatos[Math.floor(Math.random() * candidatos.length)];
      desde = null;
      reproductor.tocar(entradaAmbiente(pista, ahora));
    };
    const intervalo = setInterval(tick, TICK_AMBIENTE_MS);
    return () => clearInterval(intervalo);
  }, [ambiente]);

  // The flag goes out when it is on, and once more when it turns off after that.
  const kiosco = ajustes.kiosco === true;
  const kioscoEnviado = useRef(false);
  useEffect(() => {
    if (!kiosco && !kioscoEnviado.current) return;
    dispositivoKiosco(kiosco).catch(() => {});
    kioscoEnviado.current = kiosco;
  }, [kiosco]);

  return null;
}
