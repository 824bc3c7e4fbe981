// The fake update server: the record it offers (signed with the announced key over the text
// the program checks), the packages it serves, its knobs and its request log.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, beforeEach, describe, test } from 'node:test';
import { arrancar, forma, pedir, PROGRAMA_ACTUALIZACIONES } from './ayuda.mjs';

let f;
before(async () => { f = await arrancar([], PROGRAMA_ACTUALIZACIONES); });
after(async () => { await f.parar(); });
beforeEach(async () => { await f.control('POST', '/reiniciar'); });

const VERSION = 'https://ondal.rukcantarel.com/api/cantarel/version?plataforma=linux&arquitectura=x86_64';
const servicio = (url, opciones = {}) => pedir({ url, ca: f.ca, via: f.info.https, ...opciones });
const regla = (r) => f.control('POST', '/reglas', r);
const oferta = (d) => f.control('POST', '/oferta', d);

function firmaValida(r) {
  const clave = crypto.createPublicKey({
    key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), Buffer.from(f.info.clave_publica, 'base64')]),
    format: 'der', type: 'spki',
  });
  const texto = `${f.info.contexto}\n${r.version}\nlinux\nx86_64\n${r.sha256.toLowerCase()}\n`;
  return crypto.verify(null, Buffer.from(texto), clave, Buffer.from(r.firma, 'base64'));
}

describe('oferta', () => {
  test('el anuncio, y la oferta inicial firmada con la clave anunciada', async () => {
    assert.equal(f.info.anfitrion, 'ondal.rukcantarel.com');
    assert.deepEqual(f.info.conectar_a, [`ondal.rukcantarel.com:443:127.0.0.1:${f.info.https}`]);
    assert.equal(Buffer.from(f.info.clave_publica, 'base64').length, 32);
    const r = await servicio(VERSION);
    assert.equal(r.estado, 200);
    forma(r.json, { version: 'texto', notas: ['texto'], fecha: 'texto', url: 'texto', sha256: 'texto', tamano: 'entero',
      formato: 'texto', firma: 'texto' });
    assert.deepEqual(Object.keys(r.json), ['version', 'notas', 'fecha', 'url', 'sha256', 'tamano', 'formato', 'firma']);
    assert.equal(r.json.url, 'https://ondal.rukcantarel.com/descargas/rukcantarel/RukCantarel-1.3.0.deb');
    assert.ok(firmaValida(r.json));
    const p = await servicio(r.json.url);
    assert.equal(p.estado, 200);
    assert.equal(p.cuerpo.length, r.json.tamano);
    assert.equal(crypto.createHash('sha256').update(p.cuerpo).digest('hex'), r.json.sha256);
  });

  test('gzip cuando se pide; plataforma o arquitectura ajenas, 400', async () => {
    const g = await servicio(VERSION, { cabeceras: { 'Accept-Encoding': 'gzip' } });
    assert.equal(g.cabeceras['content-encoding'], 'gzip');
    assert.equal((await servicio(VERSION.replace('linux', 'windows'))).estado, 400);
    assert.equal((await servicio(VERSION.replace('x86_64', 'arm64'))).estado, 400);
  });

  test('una oferta nueva: contenido dado, tamaño ausente o nulo, cambios tras firmar', async () => {
    const { oferta: o } = await oferta({ version: '2.0.0', formato: 'appimage', contenido: '#!/bin/sh\n', tamano: 'ausente',
      sha256_mayusculas: true });
    assert.equal(o.url, 'https://ondal.rukcantarel.com/descargas/rukcantarel/RukCantarel-2.0.0.AppImage');
    assert.ok(!('tamano' in o));
    assert.equal(o.sha256, o.sha256.toUpperCase());
    assert.ok(firmaValida(o));
    assert.equal((await servicio(VERSION)).json.version, '2.0.0');
    assert.equal((await servicio(o.url)).texto, '#!/bin/sh\n');
    assert.equal((await oferta({ tamano: null })).oferta.tamano, null);

    const { oferta: cambiada } = await oferta({ version: '2.0.1', cambiar: { version: '2.0.2', notas: null } });
    assert.equal(cambiada.version, '2.0.2');
    assert.ok(!('notas' in cambiada));
    assert.ok(!firmaValida(cambiada));
    // The packages of earlier offers stay downloadable.
    assert.equal((await servicio(o.url)).estado, 200);
  });
});

describe('perillas y registro', () => {
  test('paquete con un byte de más, de menos o cambiado; un estado que conserva el cuerpo', async () => {
    const { oferta: o } = await oferta({ bytes: 1000 });
    const original = (await servicio(o.url)).cuerpo;
    await regla({ ruta: '/descargas/', paquete: { sobra: 1 } });
    assert.equal((await servicio(o.url)).cuerpo.length, 1001);
    await regla({ ruta: '/descargas/', paquete: { falta: 1 } });
    assert.deepEqual((await servicio(o.url)).cuerpo, original.subarray(0, 999));
    await regla({ ruta: '/descargas/', paquete: { alterar: true } });
    const alterado = (await servicio(o.url)).cuerpo;
    assert.equal(alterado.length, 1000);
    assert.notDeepEqual(alterado, original);
    await regla({ ruta: '/descargas/', estado: 206 });
    const parcial = await servicio(o.url);
    assert.equal(parcial.estado, 206);
    assert.deepEqual(parcial.cuerpo, original);
    await regla({ ruta: '/api/cantarel/version', estado: 302, cabeceras: { Location: 'https://otro.example/' } });
    const r = await servicio(VERSION);
    assert.equal(r.estado, 302);
    assert.equal(r.json.version, o.version);
  });

  test('goteo y corte del paquete; un paquete sale entero del disco', async () => {
    const { oferta: o } = await oferta({ bytes: 4096 });
    await regla({ ruta: '/descargas/', goteo: { bytes: 1024, intervalo_ms: 30 } });
    const g = await servicio(o.url);
    assert.equal(g.cuerpo.length, 4096);
    assert.ok(g.tiempos.length >= 3);
    await regla({ ruta: '/descargas/', cortar_tras: 100 });
    await assert.rejects(() => servicio(o.url), (e) => e.cortada && e.recibido.length === 100);
    const { oferta: grande } = await oferta({ version: '1.4.0', bytes: 3 * 1024 * 1024 });
    const r = await servicio(grande.url);
    assert.equal(r.cuerpo.length, grande.tamano);
    assert.equal(crypto.createHash('sha256').update(r.cuerpo).digest('hex'), grande.sha256);
    assert.equal((await servicio(grande.url.replace('1.4.0', '9.9.9'))).estado, 404);
  });

  test('el registro anota anfitrión, SNI y cabeceras', async () => {
    await servicio(VERSION, { cabeceras: { 'User-Agent': 'prueba/1' } });
    const [e] = await f.control('GET', '/registro?ruta=/api/cantarel/version');
    assert.equal(e.anfitrion, 'ondal.rukcantarel.com');
    assert.equal(e.sni, 'ondal.rukcantarel.com');
    assert.equal(e.cabeceras['user-agent'], 'prueba/1');
    assert.equal(e.estado, 200);
  });
});
