// Numbers shown to the user use the Mexican grouping: 20,000 and 1,234.5.
const formatoEsMx = new Intl.NumberFormat('es-MX');

export function numeroEsMx(valor: number): string {
  return formatoEsMx.format(valor);
}

// A count with its noun, singular for one: "1 canción", "1,250 canciones".
export function cantidadEsMx(valor: number, singular: string, plural: string): string {
  return `${numeroEsMx(valor)} ${valor === 1 ? singular : plural}`;
}
