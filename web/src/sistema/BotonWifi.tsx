// Slot of the header's Wi-Fi button (system integration).
export function BotonWifi() {
  return null;
}
