import { useCallback, useEffect, useRef, useState } from 'react';
import type { Teclado } from '../tipos/ajustes';
import { EVENTO_VIDEOLLAMADA, eventoEscuchar } from '../comun/eventos';
import { usarSondeo } from '../comun/usarSondeo';
import { tecladoPredeterminado } from '../teclado/teclas';
import type { AccesoLlamada, Invitacion } from './registros';
import { MotorLlamada } from './motor';
import { FINALES } from './reglas';
import { textoErrorVc, vc } from './servicio';
import { usarTimbre } from './timbre';
import { BannerInvitacion } from './BannerInvitacion';
import { HubVideollamadas } from './HubVideollamadas';
import { SalaEspera } from './SalaEspera';
import { PantallaLlamada } from './PantallaLlamada';
import './videollamada.css';

type VistaVc = 'cerrado' | 'hub' | 'sala' | 'llamada';

const SONDEO_INVITACIONES_MS = 4000;

const enLlamada = (v: VistaVc) => v === 'sala' || v === 'llamada';

// The root of the video calls: mounted once in the main view, it shows nothing until its
// window event opens the hub or an invitation arrives. `teclado`: the keys in force, with which
// its small dialogs are answered.
export function CentroVideollamadas({ teclado = tecladoPredeterminado() }: { teclado?: Teclado }) {
  const [vista, setVista] = useState<VistaVc>('cerrado');
  const [acceso, setAcceso] = useState<AccesoLlamada | null>(null);
  const [motor, setMotor] = useState<MotorLlamada | null>(null);
  const [, setVersion] = useState(0);
  const [invitacion, setInvitacion] = useState<Invitacion | null>(null);
  const [respondiendo, setRespondiendo] = useState(false);
  const [aviso, setAviso] = useState('');
  const respondidas = useRef(new Set<string>());

  const refVista = useRef(vista);
  refVista.current = vista;
  const refMotor = useRef<MotorLlamada | null>(null);
  const refAcceso = useRef<AccesoLlamada | null>(null);
  // The service was already told that this device left the call.
  const salidaAvisada = useRef(false);

  const olvidarLlamada = useCallback(() => {
    refMotor.current?.colgar();
    refMotor.current = null;
    refAcceso.current = null;
    setMotor(null);
    setAcceso(null);
  }, []);

  const avisarSalida = useCallback((paraTodos: boolean) => {
    const a = refAcceso.current;
    if (!a || salidaAvisada.current) return;
    salidaAvisada.current = true;
    const aviso = paraTodos && a.es_anfitrion ? vc.terminar(a.codigo) : vc.salir(a.codigo, a.peer);
    aviso.catch(() => {});
  }, []);

  const llamadaEntrar = useCallback(
    (a: AccesoLlamada) => {
      refMotor.current?.colgar();
      const m = new MotorLlamada({
        senal: a.senal,
        ice: a.ice,
        yo: a.peer,
        nombre: a.nombre,
        alCambio: () => setVersion((v) => v + 1),
      });
      refMotor.current = m;
      refAcceso.current = a;
      salidaAvisada.current = false;
      setMotor(m);
      setAcceso(a);
      setInvitacion(null);
      setVista('sala');
      setAviso('');
      // A web view without peer connections cannot take part: the seat is given back at
      // once and the room says why.
      if (!m.soportado) avisarSalida(false);
      void m.prepararMedios(true, true);
    },
    [avisarSalida],
  );

  const llamadaSalir = useCallback(
    (paraTodos = false) => {
      avisarSalida(paraTodos);
      olvidarLlamada();
      setVista('hub');
    },
    [avisarSalida, olvidarLlamada],
  );

  // The page going away leaves the call too.
  useEffect(
    () => () => {
      avisarSalida(false);
      refMotor.current?.colgar();
    },
    [avisarSalida],
  );

  useEffect(() => {
    return eventoEscuchar(EVENTO_VIDEOLLAMADA, () => setVista((v) => (v === 'cerrado' ? 'hub' : v)));
  }, []);

  // Invitations: once at start and every 4 s, except while hidden or in a call.
  usarSondeo('invitaciones', { alInicio: true, cada: SONDEO_INVITACIONES_MS }, (vigente) => {
    if (document.hidden || enLlamada(refVista.current)) return;
    vc.pendientes().then(
      (r) => {
        if (!vigente()) return;
        const lista = Array.isArray(r?.invitaciones) ? r.invitaciones : [];
        setInvitacion((actual) => {
          const siguiente = lista.find((i) => !respondidas.current.has(String(i.id))) ?? null;
          if (actual && siguiente && String(actual.id) === String(siguiente.id)) return actual;
          return siguiente;
        });
      },
      () => {},
    );
  });

  usarTimbre(invitacion !== null && !enLlamada(vista));

  const rechazar = (inv: Invitacion, bloquear: boolean) => {
    respondidas.current.add(String(inv.id));
    setInvitacion(null);
    vc.responder(inv.id, false, bloquear).catch(() => {});
  };

  const aceptar = (inv: Invitacion) => {
    respondidas.current.add(String(inv.id));
    setRespondiendo(true);
    vc.responder(inv.id, true)
      .then(
        (a) => llamadaEntrar(a),
        (e) => {
          setInvitacion(null);
          setAviso(textoErrorVc(e));
          setVista('hub');
        },
      )
      .finally(() => setRespondiendo(false));
  };

  // The engine ended the call (host, removal, error): back to the hub with the reason.
  const versionMotor = motor?.version;
  useEffect(() => {
    if (vista !== 'llamada' || !motor || !FINALES.has(motor.estado)) return;
    setAviso(motor.motivoFin || motor.error || 'La llamada terminó.');
    olvidarLlamada();
    setVista('hub');
  }, [vista, motor, versionMotor, olvidarLlamada]);

  return (
    <>
      {vista === 'hub' && (
        <HubVideollamadas
          aviso={aviso}
          setAviso={setAviso}
          onCerrar={() => setVista('cerrado')}
          onEntrar={llamadaEntrar}
        />
      )}
      {vista === 'sala' && acceso && motor && (
        <SalaEspera
          acceso={acceso}
          motor={motor}
          onEntrar={() => {
            motor.conectar();
            setVista('llamada');
          }}
          onCancelar={() => llamadaSalir(false)}
        />
      )}
      {vista === 'llamada' && acceso && motor && (
        <PantallaLlamada acceso={acceso} motor={motor} teclado={teclado} onSalir={llamadaSalir} />
      )}
      {invitacion && !enLlamada(vista) && (
        <BannerInvitacion
          key={String(invitacion.id)}
          invitacion={invitacion}
          respondiendo={respondiendo}
          teclado={teclado}
          onAceptar={() => aceptar(invitacion)}
          onRechazar={(b) => rechazar(invitacion, b)}
        />
      )}
    </>
  );
}
