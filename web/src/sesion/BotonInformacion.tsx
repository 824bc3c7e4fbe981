// Slot of the header's information button, which opens the account's contact data.
export function BotonInformacion() {
  return null;
}
