// A page-wide store: one state object, replaced whole on every change, and the subscribers
// told after each change (components read it through useSyncExternalStore). Its functions need
// no `this`, so they can be handed around alone.
export interface Almacen<T> {
  estado: () => T;
  suscribir: (fn: () => void) => () => void;
  cambiar: (parcial: Partial<T>) => void;
  // Back to the initial state (page tests, each with a fresh store).
  reiniciar: () => void;
}

export function crearAlmacen<T extends object>(inicial: T): Almacen<T> {
  let estado = inicial;
  const suscriptores = new Set<() => void>();
  const avisar = () => {
    for (const fn of [...suscriptores]) fn();
  };
  return {
    estado: () => estado,
    suscribir: (fn) => {
      suscriptores.add(fn);
      return () => {
        suscriptores.delete(fn);
      };
    },
    cambiar: (parcial) => {
      estado = { ...estado, ...parcial };
      avisar();
    },
    reiniciar: () => {
      estado = inicial;
      avisar();
    },
  };
}
