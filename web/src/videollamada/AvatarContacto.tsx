import type { Contacto } from './registros';
import { iniciales } from './formatos';

// The name the user gave a contact, else the contact's own.
export const nombreContacto = (c: Contacto) => c.alias || c.nombre;

// A contact's initials in a circle, lit while they are online.
export function AvatarContacto({ contacto }: { contacto: Contacto }) {
  return (
    <span className={`vc-avatar${contacto.en_linea ? ' en-linea' : ''}`} aria-hidden="true">
      {iniciales(nombreContacto(contacto))}
    </span>
  );
}
