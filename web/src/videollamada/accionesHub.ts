// What the hub's tabs share: the busy rule of the call actions and the notice.
export interface Acciones {
  ocupado: boolean;
  // Runs one call action at a time; the others are ignored meanwhile.
  ejecutar: (accion: () => Promise<void>) => Promise<void>;
  llamar: (titulo: string, invitar?: string[]) => Promise<void>;
  setAviso: (texto: string) => void;
}
