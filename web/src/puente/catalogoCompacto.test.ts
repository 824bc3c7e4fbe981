import { catalogoDeRespuesta, ERROR_CATALOGO_COMPACTO } from './catalogoCompacto';

// The text the back end writes for this catalogue (tests/catalogo/catalogo_compacto_test.cpp).
const TEXTO =
  '{"cadenas":["Ana","","Rock","audio","local","/m/Rock/","Á","video","/c/caratulas/"],' +
  '"total":2,"id":[0,"x:otro"],"titulo":["Canción \\"uno\\"","b"],"artista":[0,0],' +
  '"album":[1,6],"genero":[2,1],"duracion":[183.5,0.0],"tipo":[3,7],"origen":[4,4],' +
  '"rutaCarpeta":[5,1],"rutaNombre":["a.mp3","sin-barra.mp4"],"portadaCarpeta":[-1,8],' +
  '"portadaNombre":["","f.jpg"],"cdgCarpeta":[-1,5],"cdgNombre":["","b.cdg"],' +
  '"tamano":[1234,0],"karaoke":[0,1],"categoria":[2,2],' +
  '"categorias":[{"nombre":"Rock","portada":"/c/caratulas/f.jpg","total":2}]}';

const PLANO =
  '{"pistas":[' +
  '{"id":"l:/m/Rock/a.mp3","titulo":"Canción \\"uno\\"","artista":"Ana","album":"","genero":"Rock","duracion":183.5,' +
  '"tipo":"audio","origen":"local","ruta":"/m/Rock/a.mp3","portada":null,"cdg":null,"tamano":1234,"karaoke":false,"categoria":"Rock"},' +
  '{"id":"x:otro","titulo":"b","artista":"Ana","album":"Á","genero":"","duracion":0.0,"tipo":"video","origen":"local",' +
  '"ruta":"sin-barra.mp4","portada":"/c/caratulas/f.jpg","cdg":"/m/Rock/b.cdg","tamano":0,"karaoke":true,"categoria":"Rock"}],' +
  '"categorias":[{"nombre":"Rock","portada":"/c/caratulas/f.jpg","total":2}]}';

describe('catálogo local en columnas', () => {
  it('da las mismas pistas, con sus miembros en el mismo orden, que la forma plana', () => {
    const c = catalogoDeRespuesta(JSON.parse(TEXTO));
    const plano = JSON.parse(PLANO);
    expect(c).toEqual(plano);
    expect(c.pistas.map((p) => Object.keys(p))).toEqual(plano.pistas.map((p: object) => Object.keys(p)));
  });

  it('deja pasar la forma plana tal cual', () => {
    const plano = JSON.parse(PLANO);
    expect(catalogoDeRespuesta(plano).pistas).toBe(plano.pistas);
  });

  it('las portadas y los CDG de pistas seguidas siguen a su carpeta y su nombre, no a la pista anterior', () => {
    // Covers as runs: the same folder and name, another name, none, the first again, another folder.
    const portadas: [number, string][] = [[5, 'a.jpg'], [5, 'a.jpg'], [5, 'b.jpg'], [-1, ''], [5, 'a.jpg'], [8, 'a.jpg']];
    const total = portadas.length;
    const columna = <T,>(v: T) => Array.from({ length: total }, () => v);
    const base = JSON.parse(TEXTO);
    const r = {
      ...base,
      total,
      ...Object.fromEntries(['id', 'artista', 'album', 'genero', 'tipo', 'origen', 'rutaCarpeta', 'tamano', 'karaoke', 'categoria'].map((k) => [k, columna(0)])),
      titulo: columna('t'),
      duracion: columna(1),
      rutaNombre: portadas.map((_, i) => `${i}.mp3`),
      portadaCarpeta: portadas.map(([c]) => c),
      portadaNombre: portadas.map(([, n]) => n),
      cdgCarpeta: [...portadas].reverse().map(([c]) => c),
      cdgNombre: [...portadas].reverse().map(([, n]) => n.replace('.jpg', '.cdg')),
    };
    const ruta = (c: number, n: string) => (c < 0 ? null : base.cadenas[c] + n);
    const c = catalogoDeRespuesta(r);
    expect(c.pistas.map((p) => p.portada)).toEqual(portadas.map(([d, n]) => ruta(d, n)));
    expect(c.pistas.map((p) => p.cdg)).toEqual([...portadas].reverse().map(([d, n]) => ruta(d, n.replace('.jpg', '.cdg'))));
  });

  it.each([
    [null],
    [{}],
    [{ ...JSON.parse(TEXTO), titulo: ['solo uno'] }],
    [{ ...JSON.parse(TEXTO), categorias: undefined }],
  ])('una respuesta que no es ninguna de las dos formas es un error claro (%#)', (r) => {
    expect(() => catalogoDeRespuesta(r)).toThrow(ERROR_CATALOGO_COMPACTO);
  });
});
