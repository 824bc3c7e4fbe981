import { useEffect, useRef } from 'react';
import type { Ajustes } from '../tipos/ajustes';
import type { Perfil, RespuestaEstado } from '../tipos/cuenta';
import { ondalTarifas } from '../puente/cobro';
import { ondalEstado } from '../puente/cuenta';
import { usarSondeo } from '../comun/usarSondeo';
import { EVENTO_CONFIG_REMOTA, eventoEmitir } from '../comun/eventos';
import {
  cuentaOlvidar,
  favoritosFijar,
  pedidosDePerfil,
  pedidosFijar,
  perfilDeEstado,
  perfilEstadoAplicar,
  tarifasFijar,
  turnoSaldo,
} from './almacenCuenta';
import { servidorRespondio } from './relecturas';

export const SONDEO_ESTADO_PRIMERO_MS = 4_000;
export const SONDEO_ESTADO_MS = 15_000;
export const SONDEO_TARIFAS_MS = 60_000;

// The account's background work for the whole page, run by the root view: the server tariffs
// of one account are forgotten when the account or the server changes, and while an account
// is connected and the music comes from the server the tariffs are read again every minute
// (not while the window is hidden). The poll starts over with every new token, server or
// source, and an answer that comes after its poll stopped is dropped.
export function usarSondeosCuenta(ajustes: Ajustes | null): void {
  const claveCuenta = ajustes ? `${ajustes.token}\u0000${ajustes.servidor}` : null;
  const previa = useRef(claveCuenta);
  useEffect(() => {
    if (previa.current !== null && previa.current !== claveCuenta) cuentaOlvidar();
    previa.current = claveCuenta;
  }, [claveCuenta]);

  const conTarifas = !!ajustes?.token && ajustes.fuente === 'servidor';
  const claveTarifas = conTarifas ? `${claveCuenta}\u0000${ajustes.fuente}` : null;
  usarSondeo(claveTarifas, { cada: SONDEO_TARIFAS_MS, soloVisible: true }, (vigente) => {
    ondalTarifas()
      .then((t) => {
        if (vigente()) tarifasFijar(t);
      })
      .catch(() => {});
  });
}

// The status reads that live with the jukebox screen: one read when it starts and whenever the
// source or the token changes (balance, message, ordering address, remote configuration), and
// while the operator panel may drive the jukebox a poll at 4 s and every 15 s whose remote
// command goes to `alComando`. Each answer tells that the server is back (favourites still
// owed are read again). Failures change nothing; with the local source or no token the
// favourites and the ordering address are emptied and nothing is read.
export function usarEstadoCuenta(
  fuente: 'local' | 'servidor',
  ajustes: Ajustes,
  alComando: (comando: string) => void,
): void {
  const servidor = fuente === 'servidor' && !!ajustes.token;
  useEffect(() => {
    if (servidor) return;
    favoritosFijar([]);
    pedidosFijar(null);
  }, [servidor]);

  usarSondeo(servidor ? ajustes.token : null, { alInicio: true }, (vigente) =>
    estadoLeer(vigente, (perfil) => {
      pedidosFijar(pedidosDePerfil(perfil));
      const config = perfil.configApp;
      if (config !== undefined && config !== null && config !== false && config !== 0 && config !== '') {
        eventoEmitir(EVENTO_CONFIG_REMOTA, config);
      }
    }),
  );

  const escuchar = servidor && ajustes.escucharPanel !== false;
  usarSondeo(escuchar ? ajustes.token : null, { primero: SONDEO_ESTADO_PRIMERO_MS, cada: SONDEO_ESTADO_MS }, (vigente) =>
    estadoLeer(vigente, (_, r) => {
      if (typeof r.comando === 'string') alComando(r.comando);
    }),
  );
}

// One status read: an answer that still counts and carries a profile applies it (its balance
// in its turn), tells that the server is back and goes on to `luego`; a failure changes nothing.
function estadoLeer(vigente: () => boolean, luego: (perfil: Perfil, r: RespuestaEstado) => void): void {
  const turno = turnoSaldo('lectura');
  ondalEstado()
    .then((r) => {
      const perfil = perfilDeEstado(r);
      if (!vigente() || !perfil) return;
      perfilEstadoAplicar(perfil, turno);
      servidorRespondio();
      luego(perfil, r);
    })
    .catch(() => {});
}
