import { enShell, invoke } from '../shell';

// True inside the program's window; screens that can also run in a plain browser branch on it.
export function enAplicacion(): boolean {
  return enShell() && !window.location.pathname.endsWith('/demo.html');
}

let androidPendiente: Promise<boolean> | null = null;

// Asked once per page; a failed question counts as "not android".
export function esAndroid(): Promise<boolean> {
  if (!androidPendiente) {
    androidPendiente = enAplicacion()
      ? invoke<{ so?: unknown }>('equipo_estado')
          .then((e) => e?.so === 'android')
          .catch(() => false)
      : Promise.resolve(false);
  }
  return androidPendiente;
}
