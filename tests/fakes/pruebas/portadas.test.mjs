// The fake cover services: each service's reply shapes under its real host name (reached as
// the program does, through the announced routes), the world it starts with, seeding, and
// every knob (per host rules, Retry-After, images of a chosen format and size, JSON of an
// exact size, redirects, trickle and cuts) and the request log.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { arrancar, forma, pedir, PROGRAMA_PORTADAS } from './ayuda.mjs';

let f;
before(async () => { f = await arrancar([], PROGRAMA_PORTADAS); });
after(async () => { await f.parar(); });
beforeEach(async () => { await f.control('POST', '/reiniciar'); });

// A request to a real service address, sent where the announced route for its host points.
function servicio(url, opciones = {}) {
  const u = new URL(url);
  const prefijo = `${u.hostname}:${u.protocol === 'https:' ? 443 : 80}:127.0.0.1:`;
  const ruta = f.info.conectar_a.find((r) => r.startsWith(prefijo))
    || f.info.conectar_a.find((r) => r.startsWith(u.protocol === 'https:' ? ':443:' : '::'));
  return pedir({ url, ca: f.ca, via: Number(ruta.split(':').pop()), cabeceras: { 'User-Agent': 'prueba/1' }, ...opciones });
}
const regla = (r) => f.control('POST', '/reglas', r);

const WD = 'https://www.wikidata.org/w/api.php';
const MB = 'https://musicbrainz.org/ws/2/release-group/';
const CAA_CON = 'https://coverartarchive.org/release-group/0f1e2d3c-4b5a-4697-8877-665544332211/front-500';
const CAA_SIN = 'https://coverartarchive.org/release-group/2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901/front-500';

describe('anuncio y certificado', () => {
  test('rutas para cada anfitrión y comodines al final', () => {
    for (const h of ['www.wikidata.org', 'commons.wikimedia.org', 'upload.wikimedia.org', 'musicbrainz.org',
      'coverartarchive.org', 'archive.org', 'creativecommons.org']) {
      assert.ok(f.info.anfitriones.includes(h), h);
      assert.ok(f.info.conectar_a.includes(`${h}:443:127.0.0.1:${f.info.https}`), h);
    }
    assert.deepEqual(f.info.conectar_a.slice(-2), [`:443:127.0.0.1:${f.info.https}`, `::127.0.0.1:${f.info.http}`]);
  });

  test('el certificado vale para los nombres reales y para los almacenes del archivo', async () => {
    for (const url of [`${WD}?action=wbsearchentities&search=x&format=json`, 'https://ia800100.us.archive.org/x',
      'https://ia601234.us.archive.org/x']) {
      const r = await servicio(url);
      assert.ok(r.estado < 500, url);
    }
    await assert.rejects(() => pedir({ url: `https://127.0.0.1:${f.info.https}/`, ca: f.ca }), 'no vale para la IP');
  });
});

describe('Wikidata', () => {
  test('búsqueda por prefijo de la etiqueta, con la forma del servicio', async () => {
    const r = await servicio(`${WD}?action=wbsearchentities&search=ana%20luc&language=es&uselang=es&format=json&limit=5`);
    assert.equal(r.estado, 200);
    forma(r.json, { search: [{ id: 'texto', label: 'texto', description: 'texto', match: { type: 'texto', text: 'texto' } }] });
    assert.deepEqual(r.json.search.map((h) => h.id), ['Q5001']);
    const nada = await servicio(`${WD}?action=wbsearchentities&search=zzz&language=es&format=json&limit=5`);
    assert.deepEqual(nada.json.search, []);
  });

  test('entidades con P18, P175 y P436, y la que falta', async () => {
    const r = await servicio(`${WD}?action=wbgetentities&ids=Q5002%7CQ9&props=labels%7Cclaims&languages=es%7Cen&format=json`);
    const album = r.json.entities.Q5002;
    assert.equal(album.claims.P175[0].mainsnak.datavalue.value.id, 'Q5001');
    assert.match(album.claims.P436[0].mainsnak.datavalue.value, /^[0-9a-f-]{36}$/);
    assert.deepEqual(r.json.entities.Q9, { id: 'Q9', missing: '' });
    const artista = (await servicio(`${WD}?action=wbgetentities&ids=Q5001&props=labels%7Cclaims&format=json`)).json;
    assert.equal(artista.entities.Q5001.claims.P18[0].mainsnak.datavalue.value, 'Ana Lucía en vivo.jpg');
  });

  test('sembrar: alias, declaraciones crudas y varias P18', async () => {
    await f.control('POST', '/sembrar', { entidades: [{ id: 'Q7', etiqueta: 'Otra', alias: ['La Otra'], descripcion: 'banda',
      p18: ['a.jpg', 'b.png'], claims: { P999: [{ mainsnak: { snaktype: 'novalue' } }] } }] });
    const b = await servicio(`${WD}?action=wbsearchentities&search=la%20otra&format=json`);
    assert.equal(b.json.search[0].match.type, 'alias');
    const e = (await servicio(`${WD}?action=wbgetentities&ids=Q7&format=json`)).json.entities.Q7;
    assert.deepEqual(e.claims.P18.map((c) => c.mainsnak.datavalue.value), ['a.jpg', 'b.png']);
    assert.deepEqual(e.claims.P999, [{ mainsnak: { snaktype: 'novalue' } }]);
  });
});

describe('Commons', () => {
  test('imageinfo con miniatura, licencia y autor; el archivo se sirve', async () => {
    const r = await servicio('https://commons.wikimedia.org/w/api.php?action=query&prop=imageinfo'
      + '&titles=File%3AAna%20Luc%C3%ADa%20en%20vivo.jpg&iiprop=url%7Cextmetadata&iiurlwidth=600&format=json');
    const paginas = Object.values(r.json.query.pages);
    assert.equal(paginas.length, 1);
    const info = paginas[0].imageinfo[0];
    assert.equal(info.extmetadata.LicenseShortName.value, 'CC BY-SA 4.0');
    assert.match(info.extmetadata.Artist.value, /<a .*>Fotógrafo Uno<\/a>/);
    assert.match(info.thumburl, /^https:\/\/upload\.wikimedia\.org\/wikipedia\/commons\/thumb\/.+\/600px-Ana_Luc%C3%ADa_en_vivo\.jpg$/);
    for (const url of [info.thumburl, info.url]) {
      const img = await servicio(url);
      assert.equal(img.estado, 200);
      assert.deepEqual([...img.cuerpo.subarray(0, 3)], [0xff, 0xd8, 0xff]);
    }
  });

  test('un archivo que no existe es la página -1', async () => {
    const r = await servicio('https://commons.wikimedia.org/w/api.php?action=query&prop=imageinfo&titles=File%3Anada.jpg&format=json');
    assert.deepEqual(Object.keys(r.json.query.pages), ['-1']);
    assert.equal(r.json.query.pages['-1'].missing, '');
    assert.deepEqual(r.json.query.normalized, [{ from: 'File:nada.jpg', to: 'File:Nada.jpg' }]);
  });
});

describe('MusicBrainz y el Cover Art Archive', () => {
  test('la consulta del programa, con comillas escapadas y NOT', async () => {
    const q = encodeURIComponent('artist:"Los Relámpagos" AND primarytype:album AND NOT secondarytype:live AND NOT secondarytype:compilation');
    const r = await servicio(`${MB}?query=${q}&fmt=json&limit=25`);
    assert.equal(r.estado, 200);
    forma(r.json, { count: 'entero', 'release-groups': [{ id: 'texto', title: 'texto', 'first-release-date': 'texto',
      'artist-credit': [{ name: 'texto', artist: { name: 'texto' } }] }] });
    assert.deepEqual(r.json['release-groups'].map((g) => g.title), ['Cumbia del monte', 'Noches de baile']);
    await f.control('POST', '/sembrar', { grupos: [{ id: '11111111-2222-4333-8444-555555555555', titulo: 'X', artista: 'Dice "hola" \\' }] });
    const escapada = encodeURIComponent('artist:"Dice \\"hola\\" \\\\"');
    const e = await servicio(`${MB}?query=${escapada}&fmt=json&limit=25`);
    assert.deepEqual(e.json['release-groups'].map((g) => g.id), ['11111111-2222-4333-8444-555555555555']);
  });

  test('sin User-Agent, 403', async () => {
    const r = await servicio(`${MB}?query=artist%3Ax&fmt=json`, { cabeceras: {} });
    assert.equal(r.estado, 403);
  });

  test('la portada redirige por el archivo hasta un almacén; sin portada, 404', async () => {
    const a = await servicio(CAA_CON);
    assert.equal(a.estado, 307);
    assert.match(a.cabeceras.location, /^https:\/\/archive\.org\/download\/mbid-/);
    const b = await servicio(a.cabeceras.location);
    assert.equal(b.estado, 302);
    assert.match(b.cabeceras.location, /^https:\/\/ia800100\.us\.archive\.org\//);
    const c = await servicio(b.cabeceras.location);
    assert.equal(c.estado, 200);
    assert.equal(c.cabeceras['content-type'], 'image/jpeg');
    assert.equal((await servicio(CAA_SIN)).estado, 404);
    assert.equal((await servicio('https://coverartarchive.org/release-group/no-es-mbid/front-500')).estado, 400);
  });
});

describe('perillas', () => {
  test('una regla vale sólo para su anfitrión', async () => {
    await regla({ anfitrion: 'coverartarchive.org', estado: 503, cabeceras: { 'Retry-After': '45' }, veces: 0 });
    const r = await servicio(CAA_CON);
    assert.equal(r.estado, 503);
    assert.equal(r.cabeceras['retry-after'], '45');
    assert.equal((await servicio(`${MB}?query=artist%3Ax&fmt=json`)).estado, 200);
  });

  test('imágenes de formato y tamaño elegidos', async () => {
    const casos = [
      { formato: 'gif', inicio: [0x47, 0x49, 0x46] },
      { formato: 'webp12', largo: 12, inicio: [0x52, 0x49, 0x46, 0x46] },
      { formato: 'png', bytes: 5242881, largo: 5242881, inicio: [0x89, 0x50] },
      { formato: 'jpg', bytes: 2, largo: 2, inicio: [0xff, 0xd8] },
    ];
    for (const c of casos) {
      await regla({ anfitrion: 'upload.wikimedia.org', imagen: { formato: c.formato, bytes: c.bytes } });
      const r = await servicio('https://upload.wikimedia.org/x.img');
      assert.deepEqual([...r.cuerpo.subarray(0, c.inicio.length)], c.inicio, c.formato);
      if (c.largo) assert.equal(r.cuerpo.length, c.largo, c.formato);
    }
  });

  test('JSON de tamaño exacto', async () => {
    await regla({ anfitrion: 'musicbrainz.org', json_bytes: 2097153 });
    const r = await servicio(`${MB}?query=x&fmt=json`);
    assert.equal(r.cuerpo.length, 2097153);
    assert.equal(r.json.relleno.length, 2097153 - 14);
  });

  test('redirecciones: almacén permitido, otro anfitrión, http', async () => {
    const casos = [['permitido', 'https://ia800100.us.archive.org/d'], ['otro', 'https://imagenes.otro-servicio.example/d'],
      ['http', 'http://coverartarchive.org/d'], ['misma', 'https://coverartarchive.org/d']];
    for (const [redirigir, lugar] of casos) {
      await regla({ anfitrion: 'coverartarchive.org', redirigir, destino: '/d' });
      const r = await servicio(CAA_CON);
      assert.equal(r.estado, 302);
      assert.equal(r.cabeceras.location, lugar);
    }
  });

  test('reglas mal formadas', async () => {
    for (const mala of [{ imagen: { formato: 'bmp' } }, { imagen: { formato: 'jpg', bytes: -1 } }, { json_bytes: 3 },
      { redirigir: 'lejos' }, { anfitrion: 5, estado: 500 }]) {
      await assert.rejects(() => regla(mala), JSON.stringify(mala));
    }
  });

  test('registro por anfitrión con el nombre pedido en TLS', async () => {
    await servicio(CAA_SIN);
    await servicio(`${MB}?query=x&fmt=json`);
    const log = await f.control('GET', '/registro?anfitrion=coverartarchive.org');
    assert.equal(log.length, 1);
    assert.equal(log[0].sni, 'coverartarchive.org');
    assert.equal(log[0].estado, 404);
    assert.equal(log[0].cabeceras['user-agent'], 'prueba/1');
  });
});
