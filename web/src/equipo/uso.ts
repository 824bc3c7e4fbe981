// Usage figures of this run that the heartbeat reports.
let reproducciones = 0;

// One started track.
export function reproduccionContar(): void {
  reproducciones += 1;
}

export function reproduccionesContadas(): number {
  return reproducciones;
}
