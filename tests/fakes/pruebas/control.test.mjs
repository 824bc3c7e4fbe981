// Every control knob of the fake: reset, seed, delay, drops, effects whose reply is lost or
// late, chosen status or raw body, redirects, trickle, cut, no length, rule matching, clock,
// bans, the request log.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { arrancar, pedir } from './ayuda.mjs';

let f;
before(async () => { f = await arrancar(); });
after(async () => { await f.parar(); });
beforeEach(async () => { await f.control('POST', '/reiniciar'); });

const estado = (token = 'token-bar', base = f.info.base) => pedir({ url: `${base}/api/cantarel/estado?token=${token}`, ca: f.ca });
const regla = (r) => f.control('POST', '/reglas', r);
// The bar's balance as the server holds it.
const saldo = async () => (await f.control('GET', '/estado')).cuentas.find((c) => c.usuario === 'bar').creditos;

describe('respuestas elegidas', () => {
  const casos = [
    { nombre: 'claves repetidas con 200', regla: { estado: 200, cuerpo: '{"perfil":{},"perfil":{}}' }, estado: 200, cuerpo: '{"perfil":{},"perfil":{}}' },
    { nombre: '5.0 donde va un entero', regla: { cuerpo: '{"ok":true,"creditos":5.0}' }, estado: 200, cuerpo: '{"ok":true,"creditos":5.0}' },
    { nombre: 'HTML con 502', regla: { estado: 502, cuerpo: '<h1>Bad Gateway</h1>', cabeceras: { 'Content-Type': 'text/html' } }, estado: 502, cuerpo: '<h1>Bad Gateway</h1>', tipo: 'text/html' },
    { nombre: 'vacío', regla: { estado: 200, cuerpo: '' }, estado: 200, cuerpo: '' },
    { nombre: 'bytes crudos en base64', regla: { estado: 500, cuerpo_base64: Buffer.from([0xff, 0xfe, 0x00]).toString('base64') }, estado: 500, bytes: [0xff, 0xfe, 0x00] },
    { nombre: 'baneo a mano', regla: { estado: 403, cuerpo: '{"codigo":"EQUIPO_BANEADO"}' }, estado: 403, cuerpo: '{"codigo":"EQUIPO_BANEADO"}' },
  ];
  for (const c of casos) {
    test(c.nombre, async () => {
      await regla({ ruta: '/api/cantarel/estado', ...c.regla });
      const r = await estado();
      assert.equal(r.estado, c.estado);
      if (c.bytes) assert.deepEqual([...r.cuerpo], c.bytes); else assert.equal(r.texto, c.cuerpo);
      assert.match(r.cabeceras['content-type'], new RegExp(c.tipo || 'application/json'));
      assert.equal(r.cabeceras['content-encoding'], undefined);
      assert.equal((await estado()).estado, 200, 'una regla sin veces vale una vez');
    });
  }
});

describe('entrega', () => {
  test('retraso_ms retrasa la respuesta', async () => {
    await regla({ ruta: '/api/cantarel/estado', retraso_ms: 400 });
    const t = Date.now();
    assert.equal((await estado()).estado, 200);
    assert.ok(Date.now() - t >= 380);
  });

  test('aplicar_y_tardar_ms: el cobro ya se hizo cuando la respuesta aún no sale', async () => {
    const ruta = (await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-bar` })).json.media[0].path;
    await regla({ ruta: '/api/cantarel/credito', aplicar_y_tardar_ms: 600 });
    const t = Date.now();
    const cobro = pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/credito`, cuerpo: { token: 'token-bar', t: ruta, solicitud: 's-1' } });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await saldo(), 99);
    const r = await cobro;
    assert.ok(Date.now() - t >= 580);
    assert.deepEqual(r.json, { ok: true, creditos: 99, cobrado: 1 });
    await assert.rejects(regla({ ruta: '/api/cantarel/credito', aplicar_y_tardar_ms: 5, estado: 500 }));
  });

  test('goteo: el cuerpo llega en trozos espaciados', async () => {
    await regla({ ruta: '/api/cantarel/catalogo', goteo: { bytes: 1000, intervalo_ms: 40 } });
    const t = Date.now();
    const r = await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-bar` });
    assert.equal(r.estado, 200);
    const trozos = Math.ceil(r.cuerpo.length / 1000);
    assert.ok(trozos >= 3);
    assert.ok(Date.now() - t >= (trozos - 1) * 40 - 20);
    assert.ok(r.tiempos.length >= 2);
    assert.equal(r.json.media.length, 12);
  });

  test('cortar_tras: la cabecera promete todo y llegan K bytes', async () => {
    await regla({ ruta: '/player/media', cortar_tras: 100 });
    const ruta = (await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-bar` })).json.media[0].path;
    await assert.rejects(pedir({ url: `${f.info.base}${ruta}&token=token-bar` }), (e) => e.cortada && e.recibido.length === 100);
  });

  test('cortar_tras sobre un cuerpo elegido: JSON truncado', async () => {
    await regla({ ruta: '/api/cantarel/estado', cuerpo: '{"perfil":{"usuario":"bar"}}', cortar_tras: 10 });
    await assert.rejects(estado(), (e) => e.cortada && e.recibido.toString() === '{"perfil":');
  });

  test('sin_longitud: sin Content-Length (trozos)', async () => {
    await regla({ ruta: '/api/cantarel/catalogo', sin_longitud: true });
    const r = await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-bar` });
    assert.equal(r.cabeceras['content-length'], undefined);
    assert.equal(r.cabeceras['transfer-encoding'], 'chunked');
    assert.equal(r.json.media.length, 12);
  });

  test('cabeceras y quitar_cabeceras sobre la respuesta del servicio', async () => {
    const ruta = (await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-bar` })).json.media[0].path;
    const url = `${f.info.base}${ruta}&token=token-bar`;
    await regla({ ruta: '/player/media', quitar_cabeceras: ['content-type'] });
    const sin = await pedir({ url });
    assert.equal(sin.estado, 200);
    assert.equal(sin.cabeceras['content-type'], undefined);
    assert.ok(sin.cuerpo.length > 0);
    await regla({ ruta: '/player/media', cabeceras: { 'Content-Type': 'text/html; charset=utf-8', 'X-Extra': 'si' } });
    const html = await pedir({ url, cabeceras: { Range: 'bytes=0-9' } });
    assert.equal(html.estado, 206);
    assert.equal(html.cabeceras['content-type'], 'text/html; charset=utf-8');
    assert.equal(html.cabeceras['x-extra'], 'si');
    assert.equal(html.cuerpo.length, 10);
  });

  test('soltar en una regla: la conexión se cierra sin respuesta', async () => {
    await regla({ ruta: '/api/cantarel/estado', soltar: true });
    await assert.rejects(estado(), /socket hang up|ECONNRESET/);
    assert.equal((await estado()).estado, 200);
  });
});

describe('el servicio actúa y la respuesta se pierde', () => {
  const moneda = () => pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/monedas`, cuerpo: { token: 'token-bar' } });

  test('aplicar_y_soltar: la moneda se cuenta y la conexión se cierra sin respuesta', async () => {
    await regla({ ruta: '/api/cantarel/monedas', aplicar_y_soltar: true });
    await assert.rejects(moneda(), /socket hang up|ECONNRESET/);
    assert.equal(await saldo(), 104);
    const [anotada] = await f.control('GET', '/registro');
    assert.equal(anotada.estado, 'soltada');
    assert.equal(anotada.aplicada, true);
    assert.equal((await moneda()).json.creditos, 108, 'una regla sin veces vale una vez');
  });

  test('redirección a sí misma (307) y luego aplicar_y_soltar en la misma conexión', async () => {
    await regla({ ruta: '/api/cantarel/monedas', redirigir: 'misma', estado: 307 });
    await regla({ ruta: '/api/cantarel/monedas', aplicar_y_soltar: true });
    const r = await moneda();
    assert.equal(r.estado, 307);
    assert.equal(r.cabeceras.location, `http://127.0.0.1:${f.info.http}/api/cantarel/monedas`);
    assert.equal(await saldo(), 100, 'la redirección no cuenta nada');
    await assert.rejects(pedir({ metodo: 'POST', url: r.cabeceras.location, cuerpo: { token: 'token-bar' } }));
    assert.equal(await saldo(), 104);
  });
});

describe('soltar las N conexiones siguientes', () => {
  test('las dos siguientes caen, la tercera llega; se anotan', async () => {
    await f.control('POST', '/soltar', { n: 2 });
    await assert.rejects(estado());
    await assert.rejects(estado());
    assert.equal((await estado()).estado, 200);
    assert.equal((await f.control('GET', '/estado')).conexionesSoltadas, 2);
  });
  test('sólo en un puerto', async () => {
    await f.control('POST', '/soltar', { n: 1, puerto: 'https' });
    assert.equal((await estado()).estado, 200);
    await assert.rejects(estado('token-bar', f.info.base_https));
    assert.equal((await estado('token-bar', f.info.base_https)).estado, 200);
  });
  test('una conexión soltada no llega al registro', async () => {
    await f.control('POST', '/soltar', { n: 1 });
    await new Promise((r) => { const s = net.connect(f.info.http, '127.0.0.1'); s.on('close', r); s.on('error', () => {}); });
    assert.deepEqual(await f.control('GET', '/registro'), []);
  });
});

describe('redirecciones', () => {
  const casos = [
    { nombre: 'misma', redirigir: 'misma', lugar: () => `http://127.0.0.1:${f.info.http}/api/cantarel/estado?token=token-bar` },
    { nombre: 'otro anfitrión (localhost)', redirigir: 'otro', lugar: () => `http://localhost:${f.info.http}/api/cantarel/estado?token=token-bar` },
    { nombre: 'destino propio con 307', redirigir: 'misma', destino: '/api/cantarel/verificar?token=token-bar', estado: 307, lugar: () => `http://127.0.0.1:${f.info.http}/api/cantarel/verificar?token=token-bar` },
    { nombre: 'de https a http', redirigir: 'http', https: true, lugar: () => `http://127.0.0.1:${f.info.http}/api/cantarel/estado?token=token-bar` },
    { nombre: 'dirección absoluta', redirigir: 'https://example.com/x', lugar: () => 'https://example.com/x' },
  ];
  for (const c of casos) {
    test(c.nombre, async () => {
      await regla({ ruta: '/api/cantarel/estado', redirigir: c.redirigir, destino: c.destino, estado: c.estado });
      const r = await estado('token-bar', c.https ? f.info.base_https : f.info.base);
      assert.equal(r.estado, c.estado || 302);
      assert.equal(r.cabeceras.location, c.lugar());
      if (c.lugar().startsWith('http://')) {
        const seguir = await pedir({ url: c.lugar() });
        assert.equal(seguir.estado, 200);
        const ultimo = (await f.control('GET', '/registro')).at(-1);
        assert.equal(ultimo.cabeceras.host, new URL(c.lugar()).host);
      }
    });
  }
});

describe('alcance de las reglas', () => {
  test('veces 2, luego normal; veces 0 para siempre; DELETE las quita', async () => {
    await regla({ ruta: '/api/cantarel/estado', estado: 500, cuerpo: '{}', veces: 2 });
    assert.equal((await estado()).estado, 500);
    assert.equal((await estado()).estado, 500);
    assert.equal((await estado()).estado, 200);
    await regla({ estado: 503, cuerpo: '{}', veces: 0 });
    for (let i = 0; i < 3; i++) assert.equal((await estado()).estado, 503);
    await f.control('DELETE', '/reglas');
    assert.equal((await estado()).estado, 200);
  });
  test('por método y por puerto; la primera que coincide gana', async () => {
    await regla({ metodo: 'POST', estado: 500, cuerpo: '{}' });
    await regla({ puerto: 'https', estado: 418, cuerpo: '{}' });
    await regla({ ruta: '/api/cantarel/estado', estado: 499, cuerpo: '{}' });
    assert.equal((await estado()).estado, 499);
    assert.equal((await estado('token-bar', f.info.base_https)).estado, 418);
    const p = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/monedas`, cuerpo: { token: 'token-bar' } });
    assert.equal(p.estado, 500);
  });
  test('por la solicitud del cuerpo: sólo la moneda de ese número', async () => {
    await regla({ ruta: '/api/cantarel/entrada', solicitud: 'mala', estado: 500, cuerpo: '{"error":"x"}', veces: 0 });
    const entrada = (solicitud) => pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/entrada`,
      cuerpo: { canal: 1, solicitud, token: 'token-bar', unidades: 1 } });
    assert.equal((await entrada('mala')).estado, 500);
    assert.equal((await entrada('buena')).estado, 200);
    assert.equal((await entrada('mala')).estado, 500, 'veces 0: siempre');
    assert.equal(await saldo(), 104);
    const sinCuerpo = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/monedas`, cuerpo: { token: 'token-bar' } });
    assert.equal(sinCuerpo.estado, 200, 'sin solicitud no coincide');
  });
  test('DELETE /reglas?id=N quita sólo esa', async () => {
    const primera = await regla({ ruta: '/api/cantarel/estado', estado: 503, cuerpo: '{}', veces: 0 });
    await regla({ ruta: '/api/cantarel/estado', estado: 500, cuerpo: '{}', veces: 0 });
    assert.equal((await estado()).estado, 503);
    await f.control('DELETE', `/reglas?id=${primera.id}`);
    assert.equal((await estado()).estado, 500);
    const r = await pedir({ metodo: 'DELETE', url: `${f.info.control_base}/reglas?id=${primera.id}` });
    assert.equal(r.estado, 404);
  });
  test('una regla sin acción o mal formada: 400', async () => {
    for (const mala of [{ ruta: '/x' }, { estado: 'x' }, { solicitud: 5, estado: 500 }, { goteo: { bytes: 0, intervalo_ms: 1 } }, { redirigir: 'ftp' }, { veces: -1, estado: 500 },
      { aplicar_y_soltar: 1 }, { aplicar_y_tardar_ms: -5 }, { aplicar_y_soltar: true, estado: 500 }, { aplicar_y_tardar_ms: 10, redirigir: 'misma' }]) {
      const r = await pedir({ metodo: 'POST', url: `${f.info.control_base}/reglas`, cuerpo: mala });
      assert.equal(r.estado, 400, JSON.stringify(mala));
    }
  });
});

describe('estado del servidor', () => {
  test('reiniciar vuelve a la siembra inicial y vacía reglas y registro', async () => {
    await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/monedas`, cuerpo: { token: 'token-bar' } });
    await regla({ estado: 500, cuerpo: '{}', veces: 0 });
    const r = await f.control('POST', '/reiniciar');
    assert.equal(r.cuentas.find((c) => c.usuario === 'bar').creditos, 100);
    assert.deepEqual(await f.control('GET', '/reglas'), []);
    assert.deepEqual(await f.control('GET', '/registro'), []);
    assert.equal((await estado()).estado, 200);
  });

  test('sembrar cuentas, catálogo con videos, folios, tarifas y anuncios', async () => {
    await f.control('POST', '/sembrar', {
      cuentas: [{ usuario: 'ana', clave: 'x', nombre: 'Bar Ana', rol: 'bar', creditos: 7, monedas: true, token: 'token-ana', mensaje: 'Hola', configApp: { a: 1 } }],
      catalogo: { n: 500, videos: 2, segundos: 1 },
      folios: [{ codigo: 'NUEVO', creditos: 3 }],
      tarifas: { costoCredito: 2 },
    });
    const c = await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=token-ana` });
    assert.equal(c.json.media.length, 500);
    assert.equal(c.json.media.filter((p) => p.type === 'video').length, 2);
    assert.equal(c.json.media[0].title, 'Canción 001');
    assert.equal(c.json.costo_credito, 2);
    assert.equal(c.json.perfil.mensaje, 'Hola');
    assert.deepEqual(c.json.perfil.configApp, { a: 1 });
    const entrar = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/entrar`, cuerpo: { clave: 'x', usuario: 'ana' } });
    assert.equal(entrar.json.perfil.creditos, 7);
    const folio = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/folio`, cuerpo: { code: 'NUEVO', token: 'token-ana' } });
    assert.deepEqual(folio.json, { ok: true, agregado: 3, creditos: 10 });
    const medio = await f.control('GET', `/medio?ruta=${encodeURIComponent(c.json.media[499].path)}`);
    assert.equal(medio.tipo, 'video/mp4');
    const lista = await f.control('GET', '/catalogo');
    assert.equal(lista.length, 500);
  });

  test('una siembra mala se rechaza con 400', async () => {
    const r = await pedir({ metodo: 'POST', url: `${f.info.control_base}/sembrar`, cuerpo: { catalogo: { n: -1 } } });
    assert.equal(r.estado, 400);
  });

  test('reloj fijo y avance', async () => {
    assert.equal((await f.control('POST', '/reloj', { ahora: '2026-01-02T03:04:05Z' })).fecha, '2026-01-02 03:04:05');
    assert.equal((await f.control('POST', '/reloj', { avanzar_ms: 60000 })).fecha, '2026-01-02 03:05:05');
    await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/monedas`, cuerpo: { token: 'token-bar' } });
    const h = await pedir({ url: `${f.info.base}/api/cantarel/historial?token=token-bar&periodo=7&orden=newest` });
    assert.deepEqual(h.json.creditos, [{ cantidad: 4, fecha: '2026-01-02 03:05:05' }]);
  });

  test('pedidos y órdenes a mano', async () => {
    const p = await f.control('POST', '/pedidos', { indice: 3 });
    const cola = await pedir({ url: `${f.info.base}/api/cantarel/cola?token=token-bar` });
    assert.equal(cola.json.items[0].id, p.id);
    await f.control('POST', '/comandos', { usuario: 'bar', comando: 'permisos' });
    assert.equal((await estado()).json.comando, 'permisos');
  });

  test('banear y desbanear por id de equipo', async () => {
    await f.control('POST', '/banear', { equipo_id: 'e1', motivo: 'Motivo X' });
    const r = await pedir({ url: `${f.info.base}/api/cantarel/estado?token=token-bar`, cabeceras: { 'X-Ruk-Device': 'e1' } });
    assert.deepEqual(r.json, { codigo: 'EQUIPO_BANEADO', error: 'Motivo X' });
    await f.control('POST', '/desbanear', { equipo_id: 'e1' });
    assert.equal((await pedir({ url: `${f.info.base}/api/cantarel/estado?token=token-bar`, cabeceras: { 'X-Ruk-Device': 'e1' } })).estado, 200);
  });

  test('cuenta del navegador para la página servida', async () => {
    await f.control('POST', '/navegador', { usuario: 'admin' });
    const r = await pedir({ url: `${f.info.base}/api/cantarel/vc/perfil` });
    assert.equal(r.json.handle, 'admin');
  });
});

describe('registro de peticiones', () => {
  test('método, ruta, consulta, cabeceras, cuerpo y estado; filtros', async () => {
    await pedir({ url: `${f.info.base}/api/cantarel/estado?token=a%20b&x=1&x=2`, cabeceras: { 'X-Ruk-Device': 'd1', Accept: 'application/json' } });
    await pedir({ metodo: 'POST', url: `${f.info.base_https}/api/cantarel/folio`, cuerpo: '{"code":"Z","token":"token-bar"}', ca: f.ca });
    const todo = await f.control('GET', '/registro');
    assert.equal(todo.length, 2);
    const [g, p] = todo;
    assert.equal(g.metodo, 'GET');
    assert.equal(g.ruta, '/api/cantarel/estado');
    assert.equal(g.consulta, 'token=a%20b&x=1&x=2');
    assert.deepEqual(g.parametros, { token: 'a b', x: ['1', '2'] });
    assert.equal(g.cabeceras['x-ruk-device'], 'd1');
    assert.equal(g.cabeceras.accept, 'application/json');
    assert.equal(g.estado, 401);
    assert.equal(p.puerto, 'https');
    assert.equal(p.cuerpo, '{"code":"Z","token":"token-bar"}');
    assert.deepEqual(p.json, { code: 'Z', token: 'token-bar' });
    assert.equal(p.estado, 200);
    const filtrado = await f.control('GET', `/registro?ruta=/api/cantarel/folio&desde=${g.n}`);
    assert.deepEqual(filtrado.map((e) => e.n), [p.n]);
    await f.control('DELETE', '/registro');
    assert.deepEqual(await f.control('GET', '/registro'), []);
  });

  test('conexion: el número de la conexión TCP que trajo cada petición', async () => {
    const agente = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const pedirCon = (a) => new Promise((resolver, rechazar) => {
      http.get(`${f.info.base}/api/cantarel/estado?token=token-bar`, { agent: a }, (res) => { res.resume(); res.on('end', resolver); })
        .on('error', rechazar);
    });
    await pedirCon(agente);
    await pedirCon(agente);
    await pedirCon(false);
    agente.destroy();
    const [a, b, c] = await f.control('GET', '/registro');
    assert.equal(a.conexion, b.conexion, 'la conexión guardada');
    assert.notEqual(c.conexion, a.conexion);
  });
});

describe('página servida (--pagina)', () => {
  test('archivos por ruta, index.html para lo demás; la API y la señal siguen', async () => {
    const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'ruk-pagina-'));
    fs.writeFileSync(path.join(carpeta, 'index.html'), '<!doctype html><p>inicio</p>');
    fs.mkdirSync(path.join(carpeta, 'assets'));
    fs.writeFileSync(path.join(carpeta, 'assets', 'app.js'), 'export {};');
    const otra = await arrancar(['--pagina', carpeta]);
    try {
      const casos = [
        ['/', 'text/html', '<!doctype html><p>inicio</p>'],
        ['/assets/app.js', 'text/javascript', 'export {};'],
        ['/llamada/123', 'text/html', '<!doctype html><p>inicio</p>'],
        ['/..%2F..%2F..%2Fetc%2Fpasswd', 'text/html', '<!doctype html><p>inicio</p>'],
      ];
      for (const [ruta, tipo, texto] of casos) {
        const r = await pedir({ url: otra.info.base + ruta });
        assert.equal(r.estado, 200, ruta);
        assert.match(r.cabeceras['content-type'], new RegExp(tipo));
        assert.equal(r.texto, texto);
      }
      const vc = await pedir({ url: `${otra.info.base}/api/cantarel/vc/perfil`, cabeceras: { 'X-Cantarel-Token': '' } });
      assert.equal(vc.json.handle, 'bar');
    } finally {
      await otra.parar();
      fs.rmSync(carpeta, { recursive: true, force: true });
    }
  });
});
