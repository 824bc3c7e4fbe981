import type { Pista } from '../tipos/catalogo';
import { pistaCoincide, textoBusqueda } from './busqueda';
import { crearBusqueda, type Coincidencias } from './coincidencias';
import { indiceCatalogo } from './indice';

function pista(n: number, campos: Partial<Pista>): Pista {
  return {
    id: `l:/m/${n}.mp3`, titulo: '', artista: '', album: '', genero: '', duracion: 0, tipo: 'audio', origen: 'local',
    ruta: `/m/${n}.mp3`, portada: null, cdg: null, tamano: 0, karaoke: false, categoria: '', ...campos,
  };
}

const catalogo: Pista[] = [
  pista(0, { titulo: 'Luna Llena', artista: 'Amparo Vidal', genero: 'Bolero', categoria: 'Amparo Vidal' }),
  pista(1, { titulo: 'Ñandú del Monte', artista: 'Los Ñandúes', genero: 'CUMBIA SONIDERA', categoria: 'Los Ñandúes' }),
  pista(2, { titulo: 'foo_bar', artista: 'Éxitos', genero: 'Rock en Español', categoria: 'Éxitos' }),
  pista(3, { titulo: 'Canción  Doble', artista: '', genero: '', categoria: 'Sin artista' }),
  pista(4, { titulo: 'Otra', artista: 'Pingüino Azul', genero: 'Balada', categoria: 'Pingüino Azul' }),
];

// Every position the answer holds, through its count and its first matches.
const posiciones = (c: Coincidencias) => c.primeras(c.total);

// The rule and the kept keys both answer these titles, in catalogue order.
function coinciden(lista: Pista[], consulta: string, titulos: string[]) {
  expect(lista.filter((p) => pistaCoincide(p, consulta)).map((p) => p.titulo)).toEqual(titulos);
  const buscar = crearBusqueda(lista);
  expect(posiciones(buscar(consulta)).map((i) => lista[i].titulo)).toEqual(titulos);
  expect(buscar(consulta).total).toBe(titulos.length);
}

describe('búsqueda de música', () => {
  // consulta → títulos que coinciden, en orden del catálogo
  it.each([
    ['', ['Luna Llena', 'Ñandú del Monte', 'foo_bar', 'Canción  Doble', 'Otra']],
    ['   ', ['Luna Llena', 'Ñandú del Monte', 'foo_bar', 'Canción  Doble', 'Otra']],
    ['LUNA', ['Luna Llena']],
    ['  luna  ', ['Luna Llena']],
    ['ñandu', ['Ñandú del Monte']],
    ['NANDU', ['Ñandú del Monte']],
    ['cumbia sonidera', ['Ñandú del Monte']],
    ['espanol', ['foo_bar']],
    ['ROCK EN ESPAÑOL', ['foo_bar']],
    ['pinguino', ['Otra']],
    ['PINGÜINO AZUL', ['Otra']],
    ['luna llena', ['Luna Llena']],
    ['llena luna', []],
    // Words of two fields do not make one match.
    ['luna amparo', []],
    ['foo_bar', ['foo_bar']],
    ['foo bar', []],
    ['cancion  doble', ['Canción  Doble']],
    ['cancion doble', []],
    ['sin artista', ['Canción  Doble']],
    ['monte', ['Ñandú del Monte']],
    ['zzz', []],
  ])('%j', (consulta, titulos) => {
    coinciden(catalogo, consulta, titulos);
  });

  // Tags that hold characters nobody sees: the title is found by what it shows, and a query
  // holding them (pasted, or typed with a key the operator set) finds the same.
  const conInvisibles: Pista[] = [
    pista(0, { titulo: 'Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo', artista: 'Los\u200b Astros' }),
    pista(1, { titulo: 'Quetzal\u200bcoatlismo', genero: '\ufeffCumbia' }),
    pista(2, { titulo: 'Noche\u2060Larga', artista: '\u200eMaría\u200f', categoria: 'Zoé\u200dBand\u200c' }),
    // A tag character, outside the basic plane.
    pista(3, { titulo: 'Ñandú\u{e0020}Azul\u00ad' }),
  ];
  it.each([
    ['murcielagosidereo', ['Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo']],
    ['MURCIÉLAGO SIDÉREO', []],
    ['mur\u00adcie\u200blago', ['Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo']],
    ['los astros', ['Mur\u00adcié\u00adla\u00adgo\u00adsi\u00addé\u00adreo']],
    ['quetzalcoatlismo', ['Quetzal\u200bcoatlismo']],
    ['Quetzal\u200bcoatl', ['Quetzal\u200bcoatlismo']],
    ['\u200bcumbia', ['Quetzal\u200bcoatlismo']],
    ['nochelarga', ['Noche\u2060Larga']],
    ['maria', ['Noche\u2060Larga']],
    ['zoeband', ['Noche\u2060Larga']],
    ['nanduazul', ['Ñandú\u{e0020}Azul\u00ad']],
    // Nothing a guest can read: every track.
    ['\u00ad\u200b', conInvisibles.map((p) => p.titulo)],
  ])('con marcas invisibles: %j', (consulta, titulos) => {
    coinciden(conInvisibles, consulta, titulos);
  });

  it('quita las marcas como la descomposición, también fuera de Latin-1, y lo que no se ve', () => {
    const decompuesto = (t: string) =>
      t.normalize('NFD').replace(/[\u0300-\u036f]|\p{Cf}/gu, '').toLowerCase().trim();
    for (let c = 0; c < 0x250; c++) {
      const t = ` Aá${String.fromCharCode(c)}Ñ `;
      expect(textoBusqueda(t)).toBe(decompuesto(t));
    }
    expect(textoBusqueda('Ñandú\u0301 Ŝ')).toBe('nandu s');
  });

  it('responde lo mismo que la regla en cualquier orden de tecleo y borrado, con o sin índice', () => {
    const palabras = ['luna', 'ñandú', 'rock', 'los', 'amparo vidal', 'bolero', 'otra', 'azul', 'x'];
    const grande = Array.from({ length: 800 }, (_, n) => {
      const a = palabras[n % palabras.length];
      const b = palabras[(n * 7) % palabras.length];
      return pista(n, { titulo: `${a} ${n}`, artista: b.toUpperCase(), genero: n % 3 ? 'Cumbia' : 'Rock en Español', categoria: b });
    });
    const sinIndice = crearBusqueda(grande);
    const conIndice = crearBusqueda(indiceCatalogo(grande).normalizadas);
    const normalizadas = indiceCatalogo(grande).normalizadas;
    let semilla = 7;
    const azar = (n: number) => {
      semilla = (semilla * 1103515245 + 12345) % 2147483648;
      return semilla % n;
    };
    const letras = 'aeilnorsuxzñ 12';
    let texto = '';
    for (let paso = 0; paso < 250; paso++) {
      const r = azar(10);
      if (r < 6) {
        const donde = azar(texto.length + 1);
        texto = texto.slice(0, donde) + letras[azar(letras.length)] + texto.slice(donde);
      } else if (r < 9 && texto) {
        const donde = azar(texto.length);
        texto = texto.slice(0, donde) + texto.slice(donde + 1);
      } else texto = '';
      if (texto.length > 6) texto = texto.slice(-3);
      const esperado = grande.flatMap((p, i) => (pistaCoincide(p, texto) ? [i] : []));
      expect(posiciones(sinIndice(texto))).toEqual(esperado);
      expect(posiciones(conIndice(texto))).toEqual(normalizadas.flatMap((p, i) => (pistaCoincide(p, texto) ? [i] : [])));
      // The first few and the place of a track among the matches, as a dialog asks them.
      const respuesta = sinIndice(texto);
      expect(respuesta.total).toBe(esperado.length);
      expect(respuesta.primeras(5)).toEqual(esperado.slice(0, 5));
      const i = azar(grande.length);
      expect(respuesta.lugar(i)).toBe(esperado.indexOf(i));
    }
  });
});
