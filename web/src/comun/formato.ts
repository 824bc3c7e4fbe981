// Numbers shown to the user use the Mexican grouping: 20,000 and 1,234.5.
const formatoEsMx = new Intl.NumberFormat('es-MX');

export function numeroEsMx(valor: number): string {
  return formatoEsMx.format(valor);
}
