// The three layouts of the jukebox screen.
export interface Skin {
  id: 'sotaval' | 'brindex' | 'quelmar';
  nombre: string;
  descripcion: string;
  distribucion: string;
  icono: string;
}

export type IdSkin = Skin['id'];

export const tablaSkins: readonly Skin[] = [
  {
    id: 'sotaval',
    nombre: 'Sotaval',
    descripcion: 'El diseño original: portada protagonista, luces neón y catálogo a la derecha.',
    distribucion: 'Portada grande · Catálogo lateral',
    icono: 'stars',
  },
  {
    id: 'brindex',
    nombre: 'Clasic Brindex',
    descripcion: 'Portadas arriba, lista de canciones debajo y marcos de luz turquesa.',
    distribucion: 'Carrusel superior · Marcos turquesa',
    icono: 'collection-play',
  },
  {
    id: 'quelmar',
    nombre: 'Clasic Quelmar',
    descripcion: 'Catálogo a la izquierda, portada a la derecha y controles en naranja y ámbar.',
    distribucion: 'Catálogo amplio · Acabado ámbar',
    icono: 'vinyl',
  },
];

// An id of the table, or the first skin for anything else.
export function skinResolver(id: unknown): IdSkin {
  return tablaSkins.some((s) => s.id === id) ? (id as IdSkin) : 'sotaval';
}

// The tile colour of a name: the same name always gets the same hue.
export function colorDeNombre(nombre: string, saturacion: number, luminosidad: number): string {
  let h = 0;
  for (const c of nombre) h = (h * 31 + c.charCodeAt(0)) % 360;
  return `hsl(${h} ${saturacion}% ${luminosidad}%)`;
}

// The big letter of a tile: the first letter or digit of the name, "♪" when it has none.
export function inicialDeNombre(nombre: string): string {
  const m = /[\p{L}\p{N}]/u.exec(nombre);
  return m ? m[0].toUpperCase() : '♪';
}
