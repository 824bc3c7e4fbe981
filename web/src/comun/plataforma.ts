import { enShell } from '../shell';

// True inside the program's window; screens that can also run in a plain browser branch on it.
export function enAplicacion(): boolean {
  return enShell() && !window.location.pathname.endsWith('/demo.html');
}
