import { useCallback, useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';
import type { Reproductor } from '../reproductor/usarReproductor';
import { ondalCola, ondalColaEntregados, ondalColaEstado, ondalColaSinGuardar } from '../puente/cobro';
import { dispositivoKiosco } from '../puente/sistema';
import { usarSondeo } from '../comun/usarSondeo';
import {
  candidatosAmbiente,
  entradaAmbiente,
  entregadosValidos,
  EsperasInforme,
  informesDebidos,
  informesDelReproductor,
  OCIO_AMBIENTE_MS,
  ociosoAlFinal,
  pedidosOfrecer,
  reproductorOcioso,
  SONDEO_PEDIDOS_MS,
  TICK_AMBIENTE_MS,
  textoPedidosSinGuardar,
  type SeguimientoInformes,
} from './pedidos';

// Shown on the jukebox, where a guest may be the one who reads it.
const TEXTO_PEDIDOS_SIN_GUARDAR = `${textoPedidosSinGuardar()} Avisa al encargado.`;

export interface PropsColaServidor {
  ajustes: Ajustes;
  pistas: Pista[];
  rep: Reproductor;
  fuente: 'local' | 'servidor';
  // A notice for the operator, shown on the jukebox screen.
  onAviso?: (texto: string) => void;
}

// The jukebox screen's invisible worker for the account server: guests' requests from their
// phones enter the player every 8 s and are reported as they start and stop, a random server
// song fills a silence at the end of the queue when ambient music is on, and the kiosk flag
// goes to the back end. It lives as long as the jukebox screen, also while it is hidden.
export function ColaServidor({ ajustes, pistas, rep, fuente, onAviso }: PropsColaServidor) {
  const refRep = useRef(rep);
  refRep.current = rep;
  const refAviso = useRef(onAviso);
  refAviso.current = onAviso;
  const refPistas = useRef(pistas);
  refPistas.current = pistas;
  // Requests handed to the player: never offered again, even after a restart of the poll. Those
  // played in an earlier run or page, which the back end keeps until the server has taken their
  // end, and those in a queue the page got back, join at each poll: each was charged or is
  // about to be.
  const entregados = useRef(new Set<number>()).current;

  // Every report goes out at once and, until the server takes it, again at the polls, with
  // growing pauses.
  const esperas = useRef(new EsperasInforme()).current;
  const informar = useCallback(
    (id: number, estado: string) => {
      esperas.empieza(id, estado, Date.now());
      ondalColaEstado(id, estado).then(
        () => esperas.termina(id, estado, true, Date.now()),
        () => esperas.termina(id, estado, false, Date.now()),
      );
    },
    [esperas],
  );

  const servidor = fuente === 'servidor';
  usarSondeo(servidor && ajustes.token ? ajustes.token : null, { alInicio: true, cada: SONDEO_PEDIDOS_MS }, (vigente) => {
    const lista = ondalColaEntregados().catch(() => null);
    const cola = ondalCola().catch(() => null);
    ondalColaSinGuardar().then(
      (sinGuardar) => {
        if (sinGuardar === true) refAviso.current?.(TEXTO_PEDIDOS_SIN_GUARDAR);
      },
      () => {},
    );
    void Promise.all([lista, cola]).then(([l, r]) => {
      if (!vigente()) return;
      const reproductor = refRep.current;
      const previos = entregadosValidos(l);
      for (const p of previos) entregados.add(p.id);
      for (const p of reproductor.estado.cola) if (p.pedidoId !== undefined) entregados.add(p.pedidoId);
      for (const [id, estado] of informesDebidos(previos, reproductor.estado.actual, esperas, Date.now())) {
        informar(id, estado);
      }
      const items = r && typeof r === 'object' ? r.items : undefined;
      if (!Array.isArray(items)) return;
      pedidosOfrecer(items, refPistas.current, reproductor, reproductorOcioso(reproductor.estado), entregados);
    });
  });

  // Reports follow the current entry and whether its start went through.
  const idActual = rep.estado.actual?.id;
  const suena = rep.estado.sonando && !rep.estado.preparando;
  const seguimiento = useRef<SeguimientoInformes>({ previa: null, anunciada: false }).current;
  useEffect(() => {
    const { actual, sonando, preparando } = refRep.current.estado;
    for (const [id, nuevo] of informesDelReproductor(seguimiento, actual, sonando && !preparando)) informar(id, nuevo);
  }, [idActual, suena, informar, seguimiento]);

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
