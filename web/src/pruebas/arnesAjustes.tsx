// Test harness of the settings screen: the screen with the page's real save chain over the
// fake shell, so saves go through ajustes_guardar exactly as in the program.
import { useEffect, useMemo, useState } from 'react';
import { render } from '@testing-library/react';
import { shellFalso } from './shellFalso';
import { AlmacenAjustes } from '../ajustes/almacenAjustes';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import type { PropsVistaAjustes } from '../ajustes/centro';
import { VistaAjustes } from '../ajustes/VistaAjustes';
import { cuentaEstado, cuentaSuscribir } from '../cuenta/almacenCuenta';
import { progresoInicial, type EstadoActualizacion } from '../actualizaciones/usarActualizacion';

export function ajustesDe(cambios: Partial<Ajustes> = {}): Ajustes {
  return { ...ajustesPredeterminados(), ...cambios };
}

const versionQuieta: EstadoActualizacion = {
  consulta: null, fase: 'inicial', error: '', mensaje: '', abierto: false, progreso: progresoInicial(),
  comprobar: async () => {}, descargar: async () => {}, cancelar: async () => {}, abrir: async () => {}, cerrar: () => {},
};

export interface Registro {
  // Records the root published, in order.
  publicados: Ajustes[];
  // Balances the account store took, in order.
  creditos: (number | null)[];
  volver: number;
  recargas: number;
}

export function propsBase(extra: Partial<PropsVistaAjustes> = {}): PropsVistaAjustes {
  return {
    ajustes: ajustesDe(),
    pistas: [],
    onGuardar: async () => {},
    onVolver: () => {},
    onAbrirBar: () => {},
    estadoVersion: versionQuieta,
    catalogo: { pistas: 0, categorias: 0, cargando: false, error: null },
    onRecargar: async () => {},
    ...extra,
  };
}

// Renders the screen the way the root view does: one copy of the record, saved through the chain.
export function montarCentro(inicial: Ajustes = ajustesDe(), extra: Partial<PropsVistaAjustes> = {}) {
  const registro: Registro = { publicados: [], creditos: [], volver: 0, recargas: 0 };
  let cerrar: () => void = () => {};
  function Raiz() {
    const [ajustes, setAjustes] = useState(inicial);
    const [abierta, setAbierta] = useState(true);
    cerrar = () => setAbierta(false);
    useEffect(() => {
      let saldo = cuentaEstado().creditos;
      return cuentaSuscribir(() => {
        if (cuentaEstado().creditos !== saldo) registro.creditos.push((saldo = cuentaEstado().creditos));
      });
    }, []);
    const almacen = useMemo(
      () =>
        new AlmacenAjustes(inicial, {
          publicar: (a) => {
            registro.publicados.push(a);
            setAjustes(a);
          },
          aviso: () => {},
        }),
      [],
    );
    if (!abierta) return <p>cantarel</p>;
    return (
      <VistaAjustes
        {...propsBase({
          ajustes,
          onGuardar: (p: AjustesParciales) => almacen.guardar(p),
          onVolver: () => {
            registro.volver += 1;
          },
          onRecargar: async () => {
            registro.recargas += 1;
          },
          ...extra,
        })}
      />
    );
  }
  const r = render(<Raiz />);
  return { ...r, registro, cerrar: () => cerrar() };
}

// ajustes_guardar answers the record it was given, as the back end does.
export function guardarDevuelve(): void {
  shellFalso.responder('ajustes_guardar', ({ ajustes }: Record<string, unknown>) => ajustes);
}
