// Slot of the full-screen server advertisement (paid play); no advertisement is shown yet.
export function AnuncioPantalla() {
  return null;
}
