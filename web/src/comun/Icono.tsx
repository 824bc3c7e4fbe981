// A Bootstrap icon by name, hidden from assistive technology (the text beside it says it).
export function Icono({ nombre, clase = '' }: { nombre: string; clase?: string }) {
  return <i className={`bi bi-${nombre}${clase ? ` ${clase}` : ''}`} aria-hidden="true" />;
}
