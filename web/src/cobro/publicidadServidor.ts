// Slot of the server advertising turn before every start of a track (paid play). Until the
// server's advertising list is read there is never an advertisement to wait for.
export function espacioPublicidadServidor(): Promise<void> {
  return Promise.resolve();
}
