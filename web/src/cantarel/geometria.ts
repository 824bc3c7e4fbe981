// Measures of the skins, worked out from the boxes they are drawn in.

const limitar = (v: number, min: number, max: number) => Math.min(max, Math.max(min, v));

// First skin: the cover between its two arrows fills the cover box.
export function medidasPortada(ancho: number, alto: number): { flecha: number; lado: number } {
  const flecha = limitar(ancho * 0.14, 28, 72);
  const lado = Math.max(0, Math.floor(Math.min(ancho - 0.95 * flecha - 6, alto - 6)));
  return { flecha, lado };
}

// First skin: the advertising box of the media strip keeps 16:9 and leaves room for the QR code.
export function anchoAnuncio(ancho: number, alto: number, conCodigo: boolean): number {
  const disponible = conCodigo ? ancho - alto - 24 : ancho;
  return Math.floor(Math.max(0, Math.min(disponible, 0.62 * ancho, (alto * 16) / 9)));
}

// Second skin: tiles in two rows across the carousel, each a square cover with the name beside
// it, three covers wide (a name laid over a lone square had room for a dozen letters too small
// to read from across the bar). The tiles narrow to keep three columns, never below the square.
export function carruselBrindex(ancho: number, alto: number): { lado: number; anchoMosaico: number; columnas: number } {
  const lado = Math.max(60, Math.floor((alto - 10) / 2));
  const deseado = lado * 3;
  const columnas = limitar(Math.floor((ancho + 10) / (deseado + 10)), 3, 12);
  const anchoMosaico = Math.max(lado, Math.min(deseado, Math.floor((ancho + 10) / columnas) - 10));
  return { lado, anchoMosaico, columnas };
}

// Third skin: three rows of tiles beside the song panel.
export function rejillaQuelmar(ancho: number, alto: number): { lado: number; columnas: number; anchoRejilla: number } {
  let lado = Math.max(70, Math.floor((alto - 44) / 3));
  const columnas = ancho < 560 ? 2 : limitar(Math.round((0.56 * ancho - 14) / (lado + 10)), 3, 5);
  lado = Math.min(lado, Math.floor((0.66 * ancho - 24 - 10 * (columnas - 1)) / columnas));
  return { lado, columnas, anchoRejilla: columnas * lado + 10 * (columnas - 1) + 24 };
}

// The page of tiles that holds the chosen one: its first position and its number (0-based).
export function paginaDe(elegido: number, porPagina: number): { inicio: number; pagina: number } {
  const pagina = Math.floor(Math.max(0, elegido) / Math.max(1, porPagina));
  return { inicio: pagina * porPagina, pagina };
}

// The second skin's genre button: names longer than 26 characters are cut to 25 and "…".
export function generoCorto(nombre: string): string {
  const letras = Array.from(nombre);
  return letras.length > 26 ? `${letras.slice(0, 25).join('')}…` : nombre;
}
