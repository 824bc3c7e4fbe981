// Slot of the QR code through which guests order songs from their phones (paid play).
export function CodigoPedidos(_props: { url: string | null }) {
  return null;
}
