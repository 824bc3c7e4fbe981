import { pistaDePrueba } from '../pruebas/pistas';
import type { Pista } from '../tipos/catalogo';
import { extensionGuardar, nombreSugerido, rankingDeSesion } from './operaciones';

describe('nombre sugerido al guardar una copia', () => {
  const pista = (extra: Partial<Pista>) => pistaDePrueba(1, { titulo: 'Tema', tipo: 'audio', ...extra });

  it.each<[string, Partial<Pista>, string]>([
    ['la extensión del parámetro f, con sus letras', { ruta: '/player/media?f=discos%2Fen%20vivo.FLAC' }, 'Tema.FLAC'],
    ['la de la ruta sin f', { ruta: '/música/tema.Ogg' }, 'Tema.Ogg'],
    ['f manda sobre la ruta', { ruta: '/player/media.mp4?f=a.wma' }, 'Tema.wma'],
    ['video sin extensión conocida: mp4', { ruta: '/player/media?f=clip.xyz', tipo: 'video' }, 'Tema.mp4'],
    ['audio sin extensión conocida: mp3', { ruta: '/player/media?id=7' }, 'Tema.mp3'],
    ['una extensión a medias no cuenta', { ruta: '/m/tema.flac2' }, 'Tema.mp3'],
    ['"/" y "?" del título', { titulo: 'AC/DC ¿Quién? <en>: "vivo"|*\\', ruta: '/m/a.mp3' }, 'AC_DC ¿Quién_ _en__ _vivo____.mp3'],
    ['caracteres de control', { titulo: 'a\u0001b\tc\u007f', ruta: '/m/a.mp3' }, 'a_b_c\u007f.mp3'],
  ])('%s', (_, extra, nombre) => {
    expect(nombreSugerido(pista(extra))).toBe(nombre);
  });

  it('un título de 200 caracteres se corta a 180 antes de la extensión, sin partir un carácter', () => {
    expect(nombreSugerido(pista({ titulo: 'x'.repeat(200), ruta: '/m/a.m4a' }))).toBe(`${'x'.repeat(180)}.m4a`);
    const emoji = nombreSugerido(pista({ titulo: '🎵'.repeat(200), ruta: '/m/a.mp3' }));
    expect(Array.from(emoji.slice(0, -4))).toHaveLength(180);
    expect(extensionGuardar(pista({ ruta: 'no es : una url?f=x.aac' }))).toBe('aac');
  });
});

describe('ranking de la sesión', () => {
  const p = (id: string) => pistaDePrueba(id, { id, titulo: `Tema ${id}` });

  it('más veces primero; a igual cuenta, el orden del primer arranque', () => {
    const sesion = ['b', 'a', 'c', 'a', 'a', 'a', 'a', 'c', 'b', 'd'].map(p);
    expect(rankingDeSesion(sesion)).toEqual([
      { pista: 'Tema a', veces: 5 },
      { pista: 'Tema b', veces: 2 },
      { pista: 'Tema c', veces: 2 },
      { pista: 'Tema d', veces: 1 },
    ]);
    expect(rankingDeSesion([])).toEqual([]);
  });
});
