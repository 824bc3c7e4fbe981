import type { Pista } from '../tipos/catalogo';
import {
  ARTISTAS_VACIOS,
  conteosAgrupar,
  generoDeCarpeta,
  letraInicial,
  pistaNormalizar,
  pistasNormalizar,
  SUBGENEROS,
  textoClave,
  textoLimpio,
} from './normalizar';

function pista(campos: Partial<Pista>): Pista {
  return {
    id: 'l:/m/a.mp3', titulo: 'Tema', artista: '', album: '', genero: '', duracion: 0, tipo: 'audio', origen: 'local',
    ruta: '/m/a.mp3', portada: null, cdg: null, tamano: 0, karaoke: false, categoria: '', ...campos,
  };
}

const servidor = (f: string, campos: Partial<Pista> = {}) =>
  pista({ origen: 'servidor', ruta: `/player/media?id=9&f=${encodeURIComponent(f)}`, ...campos });

describe('claves de comparación', () => {
  it.each([
    ['  Música_Norteña  ', 'musica nortena'],
    ['ÁÉÍÓÚ Üñ', 'aeiou un'],
    ['a\u00a0\u2003\tb\u0085c', 'a b c'],
    ['A__B', 'a b'],
    ['\ufeffx', '\ufeffx'], // not white space
    ['İstanbul', 'istanbul'],
    ['¡Olé! & 2', '¡ole! & 2'],
    ['', ''],
  ])('textoClave(%j) = %j', (texto, clave) => {
    expect(textoClave(texto)).toBe(clave);
  });

  it('textoLimpio conserva mayúsculas y acentos', () => {
    expect(textoLimpio('  Rock_en  Español ')).toBe('Rock en Español');
  });

  it.each([
    ['  éxito', 'E'],
    ['Ñandú', 'Ñ'],
    ['ñu', 'Ñ'],
    ['¡Viva!', '#'],
    ['7 Rayos', '#'],
    ['', '#'],
    ['   ', '#'],
    ['zeta', 'Z'],
    ['Über', 'U'],
    ['ß', 'S'],
    ['Ωmega', '#'],
  ])('letraInicial(%j) = %j', (texto, letra) => {
    expect(letraInicial(texto)).toBe(letra);
  });
});

describe('géneros de carpeta', () => {
  it.each([
    ['01 - Banda Norteño', true, 'Banda y norteño'],
    ['7.Rock', true, 'Rock'],
    ['12)Cumbias', true, 'Cumbias'],
    ['03 - Cumbia', false, ''],
    ['Rock en español', false, 'Rock en Español'],
    ['RAP_MEXICANO', false, 'Rap mexicano'],
    ['123 - x', true, ''],
    ['A1 - x', true, ''],
    ['05 -   ', true, ''],
    ['Grupo X', true, ''],
  ])('generoDeCarpeta(%j, %j) = %j', (texto, numeradas, genero) => {
    expect(generoDeCarpeta(texto, numeradas)).toBe(genero);
  });
});

describe('normalización de pistas', () => {
  it.each([
    [
      'el artista es el género: toma la carpeta del artista',
      servidor('Master Musica/03 - Corridos Tumbados/Grupo X/tema.mp3', { artista: 'Corridos Tumbados' }),
      { artista: 'Grupo X', genero: 'Corridos tumbados', categoria: 'Grupo X' },
    ],
    [
      'un artista verdadero se queda',
      servidor('Master Musica/03 - Corridos Tumbados/Grupo X/tema.mp3', { artista: 'Grupo X' }),
      { artista: 'Grupo X', genero: 'Corridos tumbados', categoria: 'Grupo X' },
    ],
    [
      'sin la colección, una carpeta numerada no es género',
      pista({ ruta: '/m/03 - Cumbia/Los Uno/a.mp3', artista: 'Los Uno' }),
      { artista: 'Los Uno', genero: '', categoria: 'Los Uno' },
    ],
    [
      'sin la colección, una carpeta de la tabla sí lo es',
      pista({ ruta: 'C:\\m\\Rock en español\\Los Uno\\a.mp3', artista: 'Los Uno' }),
      { artista: 'Los Uno', genero: 'Rock en Español', categoria: 'Los Uno' },
    ],
    [
      'los subgéneros nunca son el artista',
      pista({ ruta: '/Master Musica/Rock en Espanol/Banda Y/Rock Alternativo/a.mp3', artista: 'Rock en Español' }),
      { artista: 'Banda Y', genero: 'Rock en Español', categoria: 'Banda Y' },
    ],
    [
      'un artista de relleno queda vacío',
      pista({ artista: 'UNKNOWN_artist', genero: ' Pop_Latino ' }),
      { artista: '', genero: 'Pop Latino', categoria: 'Sin artista' },
    ],
    [
      'el artista-género sin carpeta de artista queda vacío',
      pista({ ruta: '/Master Musica/05 - Cumbias Sonideras/a.mp3', artista: '05 - Cumbias Sonideras' }),
      { artista: '', genero: 'Cumbias sonideras', categoria: 'Sin artista' },
    ],
    [
      'un servidor sin parámetro f no da carpetas',
      pista({ origen: 'servidor', ruta: '/player/media?id=1', artista: 'Música' }),
      { artista: '', genero: '', categoria: 'Sin artista' },
    ],
    [
      'el género de las etiquetas manda sobre la carpeta',
      servidor('Master Musica/01 - Banda Norteño/Los Dos/x.mp3', { artista: 'Los Dos', genero: 'Norteño' }),
      { artista: 'Los Dos', genero: 'Norteño', categoria: 'Los Dos' },
    ],
  ])('%s', (_, entrada, esperado) => {
    const salida = pistaNormalizar(entrada);
    expect({ artista: salida.artista, genero: salida.genero, categoria: salida.categoria }).toEqual(esperado);
    expect({ ...salida, artista: '', genero: '', categoria: '' }).toEqual({ ...entrada, artista: '', genero: '', categoria: '' });
  });

  it('devuelve el mismo registro cuando nada cambia, y una copia cuando algo cambia', () => {
    const lista = [
      pista({ artista: 'Ana', genero: 'Pop', categoria: 'Ana' }),
      pista({ artista: '', genero: '', categoria: 'Sin artista' }),
      pista({ artista: 'Ana ', genero: 'Pop', categoria: 'Ana' }),
      pista({ artista: 'Ana', genero: 'Pop', categoria: 'Pop' }),
    ];
    const salida = pistasNormalizar(lista);
    expect(salida.map((p, i) => p === lista[i])).toEqual([true, true, false, false]);
    expect(pistaNormalizar(lista[0])).toBe(lista[0]);
    expect(lista[2].artista).toBe('Ana ');
    expect(Object.keys(salida[2])).toEqual(Object.keys(lista[2]));
  });

  it('da lo mismo pista por pista que para todo el catálogo', () => {
    const lista = [
      servidor('Master Musica/03 - Corridos Tumbados/Grupo X/a.mp3', { artista: 'Corridos Tumbados' }),
      servidor('Master Musica/03 - Corridos Tumbados/Grupo X/b.mp3', { artista: 'Grupo X' }),
      pista({ ruta: '/Master Musica/03 - Corridos Tumbados/Grupo X/c.mp3', artista: 'Corridos Tumbados' }),
      pista({ ruta: '/Master Musica/03 - Corridos Tumbados/', artista: 'Corridos Tumbados' }),
    ];
    expect(pistasNormalizar(lista)).toEqual(lista.map(pistaNormalizar));
  });
});

// The algorithm step by step, with nothing remembered or skipped: the catalogue-wide
// normaliser must give the same records.
function referencia(p: Pista): Pista {
  let artista = textoLimpio(p.artista ?? '');
  let genero = textoLimpio(p.genero ?? '');
  let camino = p.ruta;
  if (p.origen === 'servidor') {
    try {
      camino = new URL(p.ruta, 'http://x/').searchParams.get('f') ?? '';
    } catch {
      camino = '';
    }
  }
  const carpetas = camino.replace(/\\/g, '/').split('/').filter((x) => x !== '');
  carpetas.pop();
  const m = carpetas.findIndex((x) => textoClave(x) === 'master musica');
  const candidatas = m >= 0 ? carpetas.slice(m + 1) : carpetas;
  const numeradas = m >= 0;
  const s = generoDeCarpeta(artista, numeradas);
  const c = candidatas.findIndex((x) => generoDeCarpeta(x, numeradas) !== '');
  if (!genero && c >= 0) genero = generoDeCarpeta(candidatas[c], numeradas);
  if (s) {
    genero = genero || s;
    const debajo = c >= 0 ? candidatas.slice(c + 1) : [];
    const elegidas = debajo.filter((x) => generoDeCarpeta(x, true) === '' && !SUBGENEROS.has(textoClave(x)));
    artista = textoLimpio(elegidas.at(-1) ?? '');
  }
  if (ARTISTAS_VACIOS.has(textoClave(artista))) artista = '';
  const categoria = artista || 'Sin artista';
  if (artista === p.artista && genero === p.genero && categoria === p.categoria) return p;
  return { ...p, artista, genero, categoria };
}

describe('normalización de un catálogo entero', () => {
  it('da lo mismo que el algoritmo paso a paso, en cualquier orden', () => {
    const caminos = [
      'Master Musica/03 - Corridos Tumbados/Grupo X/Rock Alternativo/a.mp3',
      'Master Musica/03 - Corridos Tumbados/Grupo X/b.mp3',
      'x/Master Musica/7.Rock/Los Uno/c.mp3',
      'x/7.Rock/Los Uno/d.mp3',
      'Rock en Español/e.mp3',
      'C:\\Master Musica\\01 - Banda Norteño\\Los Dos\\f.mp3',
      'g.mp3',
      'Master Musica/03 - Corridos Tumbados/',
    ];
    const artistas = ['', 'Grupo X', '03 - Corridos Tumbados', '7.Rock', 'Rock en español', 'Música', ' Los__Uno '];
    const generos = ['', 'Pop', ' Norteño_Bravo '];
    const lista: Pista[] = [];
    for (const c of caminos)
      for (const artista of artistas)
        for (const genero of generos)
          for (const origen of ['local', 'servidor']) {
            const ruta = origen === 'local' ? `/${c}` : `/player/media?f=${encodeURIComponent(c)}`;
            lista.push(pista({ origen, ruta, artista, genero, categoria: artista || 'Sin artista' }));
          }
    const esperadas = lista.map(referencia);
    expect(pistasNormalizar(lista)).toEqual(esperadas);
    const revueltas = lista.map((p, i) => [(i * 7919) % lista.length, p] as const).sort((a, b) => a[0] - b[0]);
    expect(pistasNormalizar(revueltas.map(([, p]) => p))).toEqual(revueltas.map(([, p]) => referencia(p)));
    expect(pistasNormalizar(lista).filter((p, i) => p === lista[i]).length).toBe(esperadas.filter((p, i) => p === lista[i]).length);
  });
});

describe('conteos de artistas y géneros', () => {
  it('cuenta por clave con la primera grafía y ordena a la española', () => {
    const lista = ['Grupo Luna', 'grupo luna', 'Grupo Lúna', 'Ñandú', 'Nube', 'Banda 10', 'Banda 2', '', 'Árbol'].map((a) =>
      pista({ artista: a }),
    );
    expect(conteosAgrupar(lista, 'artista')).toEqual([
      { nombre: 'Árbol', total: 1 },
      { nombre: 'Banda 2', total: 1 },
      { nombre: 'Banda 10', total: 1 },
      { nombre: 'Grupo Luna', total: 3 },
      { nombre: 'Nube', total: 1 },
      { nombre: 'Ñandú', total: 1 },
      { nombre: 'Sin artista', total: 1 },
    ]);
    expect(conteosAgrupar([pista({ genero: '' }), pista({ genero: 'Sin Género' })], 'genero')).toEqual([
      { nombre: 'Sin género', total: 2 },
    ]);
  });
});
