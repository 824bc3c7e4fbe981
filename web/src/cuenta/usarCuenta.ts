import { useSyncExternalStore } from 'react';
import { cuentaEstado, cuentaSuscribir, type EstadoCuenta } from './almacenCuenta';

// The account store as a component sees it, drawn again on every change.
export function usarCuenta(): EstadoCuenta {
  return useSyncExternalStore(cuentaSuscribir, cuentaEstado);
}
