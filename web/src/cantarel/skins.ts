// The three layouts of the jukebox screen.
export interface Skin {
  id: 'sotaval' | 'brindex' | 'quelmar';
  nombre: string;
  descripcion: string;
  distribucion: string;
  icono: string;
}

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

export function skinValido(id: unknown): Skin['id'] {
  return tablaSkins.some((s) => s.id === id) ? (id as Skin['id']) : 'sotaval';
}
