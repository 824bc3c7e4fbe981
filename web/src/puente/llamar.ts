import { invoke } from '../shell';

// The one way a page wrapper reaches a back-end command (one file per subsystem beside this
// one, as the back end splits its table). A wrapper hands the name and its arguments to the
// shell and gives back exactly what the command answers: no retry, no time-out, no
// conversion, nothing caught. Members the caller leaves out are not sent at all, so the back
// end sees them as missing.

type Args = Record<string, unknown>;

function sinAusentes(args: Args): Args {
  const limpio: Args = {};
  for (const [k, v] of Object.entries(args)) if (v !== undefined) limpio[k] = v;
  return limpio;
}

export function llamar<T>(cmd: string, args?: Args): Promise<T> {
  return args === undefined ? invoke<T>(cmd) : invoke<T>(cmd, sinAusentes(args));
}
