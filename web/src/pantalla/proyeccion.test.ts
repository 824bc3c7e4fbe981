import { proyeccionConstruir, proyeccionLeer, tiempoEsperado, type Proyeccion } from './proyeccion';
import type { Pista } from '../tipos/catalogo';

const pista = (cambios: Partial<Pista> = {}): Pista => ({
  id: 'p1',
  titulo: 'Cielito lindo',
  artista: 'Mariachi',
  album: '',
  genero: '',
  duracion: 180,
  tipo: 'audio',
  origen: 'local',
  ruta: '/música/cielito.mp3',
  portada: null,
  cdg: null,
  tamano: 1,
  karaoke: false,
  categoria: '',
  ...cambios,
});

function medio(cambios: Record<string, unknown> = {}): HTMLMediaElement {
  const v = document.createElement('video');
  v.setAttribute('src', 'http://127.0.0.1:9/t//atributo.mp3');
  const propiedades = { currentSrc: 'http://127.0.0.1:9/t//resuelta.mp3', currentTime: 12.5, paused: false, playbackRate: 1, ...cambios };
  for (const [k, valor] of Object.entries(propiedades)) Object.defineProperty(v, k, { value: valor, configurable: true });
  return v;
}

const BASE = 'http://127.0.0.1:9/t';
const sinLogo = { logoVideo: '', logoUrl: '' };

describe('proyeccionConstruir', () => {
  it('con pista de video: fuente resuelta, título, tiempo, velocidad; claves en orden', () => {
    const m = proyeccionConstruir(medio({ playbackRate: 1.25 }), pista({ tipo: 'video' }), sinLogo, BASE, 1000);
    expect(m).toEqual({
      src: 'http://127.0.0.1:9/t//resuelta.mp3',
      cdg: '',
      titulo: 'Cielito lindo',
      video: true,
      tiempo: 12.5,
      pausado: false,
      velocidad: 1.25,
      enviado: 1000,
      logo: '',
      logoPos: '',
    });
    expect(Object.keys(m)).toEqual(['src', 'cdg', 'titulo', 'video', 'tiempo', 'pausado', 'velocidad', 'enviado', 'logo', 'logoPos']);
  });

  it.each<[string, HTMLMediaElement | null, Pista | null, string, Partial<Proyeccion>]>([
    ['sin pista', medio(), null, BASE, { src: '', titulo: 'RukCantarel', video: false, cdg: '' }],
    ['sin elemento', null, pista(), BASE, { src: '', tiempo: 0, pausado: true, velocidad: 1 }],
    ['sin fuente resuelta toma el atributo', medio({ currentSrc: '' }), pista(), BASE, { src: 'http://127.0.0.1:9/t//atributo.mp3' }],
    ['karaoke con base', medio(), pista({ cdg: '/música/a b.cdg' }), BASE, { cdg: `${BASE}//m%C3%BAsica/a%20b.cdg`, video: false }],
    ['karaoke sin base todavía', medio(), pista({ cdg: '/x.cdg' }), '', { cdg: '' }],
    ['velocidad 0 o desconocida es 1', medio({ playbackRate: 0 }), pista(), BASE, { velocidad: 1 }],
    ['tiempo desconocido es 0', medio({ currentTime: NaN }), pista(), BASE, { tiempo: 0 }],
    ['en pausa', medio({ paused: true }), pista(), BASE, { pausado: true }],
  ])('%s', (_n, m, p, base, esperado) => {
    expect(proyeccionConstruir(m, p, sinLogo, base, 5)).toMatchObject(esperado);
  });

  it.each([
    [{ logoVideo: 'inf-izq', logoUrl: '' }, '/rukcantarel-pro-logo.png', 'inf-izq'],
    [{ logoVideo: 'sup-der', logoUrl: 'https://bar.example/logo.png' }, 'https://bar.example/logo.png', 'sup-der'],
    [{ logoVideo: '', logoUrl: 'https://bar.example/logo.png' }, '', ''],
  ])('logo de %o', (ajustes, logo, logoPos) => {
    expect(proyeccionConstruir(null, null, ajustes, BASE)).toMatchObject({ logo, logoPos });
  });
});

describe('tiempoEsperado', () => {
  const m = (cambios: Partial<Proyeccion>): Proyeccion => ({
    ...proyeccionConstruir(null, null, sinLogo, ''),
    tiempo: 10,
    pausado: false,
    velocidad: 1,
    enviado: 100_000,
    ...cambios,
  });
  it.each([
    ['recién enviado', {}, 100_000, 10],
    ['300 ms de edad', {}, 100_300, 10.3],
    ['más de un segundo cuenta un segundo', {}, 105_000, 11],
    ['a velocidad 2', { velocidad: 2 }, 100_500, 11],
    ['en pausa no avanza', { pausado: true }, 100_900, 10],
    ['reloj atrás no resta', {}, 99_000, 10],
  ])('%s', (_n, cambios, ahora, esperado) => {
    expect(tiempoEsperado(m(cambios), ahora)).toBeCloseTo(esperado, 9);
  });
});

describe('proyeccionLeer', () => {
  it('descarta lo que no es un objeto y completa lo que falta', () => {
    expect(proyeccionLeer(null)).toBeNull();
    expect(proyeccionLeer('x')).toBeNull();
    expect(proyeccionLeer({ src: 3, tiempo: 'a', velocidad: 0 })).toMatchObject({ src: '', tiempo: 0, velocidad: 1, pausado: true, video: false });
  });
});
