import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

export interface PropsDialogoPermisos {
  ajustes: Ajustes | null;
  onGuardar: (parcial: AjustesParciales) => Promise<void>;
}

// Placeholder of the permissions dialog: the system-permission check is not in this build yet,
// so it never opens and records nothing.
export function DialogoPermisos(_props: PropsDialogoPermisos) {
  return null;
}
