// Contract of the fake: every endpoint driven directly, its reply checked against the
// shapes, status codes and error forms the jukebox's client reads. One table per area.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { ACCESO_LLAMADA, PERFIL, PISTA_SERVIDOR, TARIFAS, arrancar, forma, pedir } from './ayuda.mjs';

let f;
before(async () => { f = await arrancar(); });
after(async () => { await f.parar(); });

const ERROR = { error: 'texto' };
const BAN = { error: 'texto', codigo: 'texto' };

async function catalogo(token = 'token-bar') {
  return (await pedir({ url: `${f.info.base}/api/cantarel/catalogo?token=${token}` })).json;
}

function cuerpoRegistro(equipoId = 'equipo-1', token = 'token-bar') {
  return { arquitectura: 'x86_64', equipo_id: equipoId, instalacion: 'inst-1', nombre: 'Rockola 1', so: 'linux', tipo_id: 'hardware', token, version_app: '1.2.1', version_so: 'Debian 12' };
}

async function registrarEquipo(equipoId = 'equipo-1', token = 'token-bar') {
  const r = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/equipos/registrar`, cuerpo: cuerpoRegistro(equipoId, token) });
  assert.equal(r.estado, 200, r.texto);
  return { id: equipoId, sesion: r.json.sesion, clave: r.json.clave };
}

function identidad(e) {
  return { 'X-Ruk-Device': e.id, 'X-Ruk-Session': e.sesion, 'X-Ruk-Key': e.clave };
}

function cuerpoLatido(token = 'token-bar') {
  return { metricas: {}, token, ubicacion: null, ubicacion_activa: false, uptime: 5, version_app: '1.2.1' };
}

// Runs the cases of a table, each on a freshly reset fake.
function tabla(nombre, casos) {
  describe(nombre, () => {
    for (const c of casos) {
      test(c.nombre, async () => {
        await f.control('POST', '/reiniciar');
        const ctx = c.antes ? await c.antes() : {};
        const valor = (x) => (typeof x === 'function' ? x(ctx) : x);
        const base = c.https ? f.info.base_https : f.info.base;
        const r = await pedir({
          metodo: c.metodo || 'GET', url: base + valor(c.ruta), cuerpo: valor(c.cuerpo),
          cabeceras: valor(c.cabeceras) || {}, ca: f.ca,
        });
        assert.equal(r.estado, c.estado, `estado ${r.estado}: ${r.texto.slice(0, 300)}`);
        if (c.forma) forma(r.json, c.forma);
        if (c.json !== undefined) assert.deepEqual(r.json, valor(c.json));
        if (c.revisar) await c.revisar(r, ctx);
      });
    }
  });
}

tabla('reglas comunes: tokens, errores, métodos, bloqueo del equipo, compresión', [
  { nombre: 'sin token: 401 con error', ruta: '/api/cantarel/estado', estado: 401, forma: ERROR },
  { nombre: 'token desconocido: 401', ruta: '/api/cantarel/tarifas?token=nadie', estado: 401, forma: ERROR },
  { nombre: 'token de POST en el cuerpo', metodo: 'POST', ruta: '/api/cantarel/monedas', cuerpo: { token: 'otro' }, estado: 401, forma: ERROR },
  {
    nombre: 'ruta desconocida: 404 sin JSON (el cliente dice que falta la API)', ruta: '/api/cantarel/nada?token=token-bar', estado: 404,
    revisar: (r) => { assert.equal(r.json, null); assert.match(r.cabeceras['content-type'], /text\/html/); },
  },
  {
    nombre: 'método equivocado: 405', ruta: '/api/cantarel/credito?token=token-bar', estado: 405, forma: ERROR,
    revisar: (r) => assert.equal(r.cabeceras.allow, 'POST'),
  },
  { nombre: 'cuerpo que no es JSON: 400', metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: '{"token":', estado: 400, forma: ERROR },
  { nombre: 'cuerpo que no es objeto: 400', metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: [1], estado: 400, forma: ERROR },
  {
    nombre: 'cualquier petición de un equipo baneado: 403 EQUIPO_BANEADO con el motivo',
    antes: async () => {
      const e = await registrarEquipo();
      await f.control('POST', '/banear', { equipo_id: e.id, motivo: 'Adeudo pendiente' });
      return e;
    },
    ruta: '/api/cantarel/tarifas?token=token-bar', cabeceras: identidad, estado: 403, forma: BAN,
    json: { codigo: 'EQUIPO_BANEADO', error: 'Adeudo pendiente' },
  },
  {
    nombre: 'gzip cuando se pide', ruta: '/api/cantarel/estado?token=token-bar', cabeceras: { 'Accept-Encoding': 'gzip' }, estado: 200,
    revisar: (r) => {
      assert.equal(r.cabeceras['content-encoding'], 'gzip');
      forma(JSON.parse(zlib.gunzipSync(r.cuerpo)), { perfil: PERFIL, comando: 'texto|nulo' });
    },
  },
  {
    nombre: 'sin gzip con identity', ruta: '/api/cantarel/estado?token=token-bar', cabeceras: { 'Accept-Encoding': 'identity' }, estado: 200,
    revisar: (r) => assert.equal(r.cabeceras['content-encoding'], undefined),
  },
  {
    nombre: 'por https con la CA de la prueba', https: true, ruta: '/api/cantarel/verificar?token=token-bar', estado: 200,
    forma: { perfil: PERFIL },
  },
]);

tabla('entrar, verificar y estado', [
  {
    nombre: 'entrar: token y perfil; el token nuevo sirve', metodo: 'POST', ruta: '/api/cantarel/entrar',
    cuerpo: { clave: 'bar123', usuario: 'bar' }, estado: 200, forma: { token: 'texto', perfil: PERFIL },
    revisar: async (r) => {
      assert.equal(r.json.perfil.usuario, 'bar');
      assert.equal(r.json.perfil.rol, 'bar');
      const e = await pedir({ url: `${f.info.base}/api/cantarel/estado?token=${encodeURIComponent(r.json.token)}` });
      assert.equal(e.estado, 200);
    },
  },
  { nombre: 'entrar: contraseña equivocada', metodo: 'POST', ruta: '/api/cantarel/entrar', cuerpo: { clave: 'x', usuario: 'bar' }, estado: 401, forma: ERROR },
  { nombre: 'entrar: usuario con espacios no existe', metodo: 'POST', ruta: '/api/cantarel/entrar', cuerpo: { clave: 'bar123', usuario: ' bar' }, estado: 401, forma: ERROR },
  { nombre: 'entrar: falta la clave', metodo: 'POST', ruta: '/api/cantarel/entrar', cuerpo: { usuario: 'bar' }, estado: 400, forma: ERROR },
  {
    nombre: 'verificar: perfil con los doce miembros', ruta: '/api/cantarel/verificar?token=token-admin', estado: 200,
    forma: { perfil: PERFIL },
    revisar: (r) => {
      assert.deepEqual(Object.keys(r.json.perfil), Object.keys(PERFIL));
      assert.match(r.json.perfil.pedidos.url, /^https:\/\/.+\/pedir\/[a-z0-9]{6,12}$/);
      forma(r.json.perfil.desarrollador, { nombre: 'texto', descripcion: 'texto', telefono: 'texto', whatsapp: 'texto', correo: 'texto', web: 'texto', direccion: 'texto' });
    },
  },
  {
    nombre: 'estado: sin orden pendiente, comando null', ruta: '/api/cantarel/estado?token=token-bar', estado: 200,
    forma: { perfil: PERFIL, comando: 'nulo' },
  },
  {
    nombre: 'estado: las órdenes de la cuenta salen una por consulta, en orden',
    antes: async () => {
      for (const [command, value] of [['volume', 35], ['next', 50]]) {
        await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/comando`, cuerpo: { command, token: 'token-bar', value } });
      }
    },
    ruta: '/api/cantarel/estado?token=token-bar', estado: 200, forma: { perfil: PERFIL, comando: 'texto' },
    revisar: async (r) => {
      assert.equal(r.json.comando, 'volume:35');
      const url = `${f.info.base}/api/cantarel/estado?token=token-bar`;
      assert.equal((await pedir({ url })).json.comando, 'next');
      assert.equal((await pedir({ url })).json.comando, null);
    },
  },
]);

tabla('catálogo y ruta de medios', [
  {
    nombre: 'catálogo: registro completo con longitud declarada', ruta: '/api/cantarel/catalogo?token=token-bar', estado: 200,
    forma: { perfil: PERFIL, media: [PISTA_SERVIDOR], favoritos: ['texto'], costo_credito: 'entero', valor_moneda: 'entero' },
    revisar: (r) => {
      assert.equal(Number(r.cabeceras['content-length']), r.cuerpo.length);
      assert.equal(r.json.media.length, 12);
      assert.ok(r.json.media.every((p) => p.path.startsWith('/player/media?')));
      assert.deepEqual([...new Set(r.json.media.map((p) => p.type))].sort(), ['audio', 'video']);
      assert.ok(r.json.media.some((p) => p.cover === null) && r.json.media.some((p) => typeof p.cover === 'string'));
      assert.equal(r.json.costo_credito, 1);
      assert.equal(r.json.valor_moneda, 4);
    },
  },
  {
    nombre: 'portada del catálogo: PNG', antes: async () => ({ cover: (await catalogo()).media.find((p) => p.cover).cover }),
    ruta: (c) => new URL(c.cover).pathname, estado: 200,
    revisar: (r) => { assert.equal(r.cabeceras['content-type'], 'image/png'); assert.equal(r.cuerpo.subarray(1, 4).toString(), 'PNG'); },
  },
]);

describe('ruta de medios: rangos, HEAD, tipos', () => {
  let pista;
  let bytes;
  before(async () => {
    await f.control('POST', '/reiniciar');
    pista = (await catalogo()).media[0];
    const m = await f.control('GET', `/medio?ruta=${encodeURIComponent(pista.path)}`);
    bytes = fs.readFileSync(m.archivo);
    assert.equal(m.tamano, bytes.length);
  });
  const casos = [
    { nombre: 'entero', rango: undefined, estado: 200, desde: 0, hasta: () => bytes.length - 1 },
    { nombre: 'bytes=0-99', rango: 'bytes=0-99', estado: 206, desde: 0, hasta: () => 99 },
    { nombre: 'bytes=100-', rango: 'bytes=100-', estado: 206, desde: 100, hasta: () => bytes.length - 1 },
    { nombre: 'bytes=-50', rango: 'bytes=-50', estado: 206, desde: () => bytes.length - 50, hasta: () => bytes.length - 1 },
    { nombre: 'fin más allá del archivo', rango: 'bytes=10-99999999', estado: 206, desde: 10, hasta: () => bytes.length - 1 },
    { nombre: 'desde el tamaño: 416', rango: () => `bytes=${bytes.length}-`, estado: 416 },
    { nombre: 'rango ilegible: entero', rango: 'elementos=0-1', estado: 200, desde: 0, hasta: () => bytes.length - 1 },
  ];
  const v = (x) => (typeof x === 'function' ? x() : x);
  for (const c of casos) {
    test(c.nombre, async () => {
      const cab = c.rango === undefined ? {} : { Range: v(c.rango) };
      const r = await pedir({ url: `${f.info.base}${pista.path}&token=token-bar`, cabeceras: cab });
      assert.equal(r.estado, c.estado);
      assert.equal(r.cabeceras['content-type'], 'audio/mpeg');
      assert.equal(r.cabeceras['accept-ranges'], 'bytes');
      if (c.estado === 416) {
        assert.equal(r.cabeceras['content-range'], `bytes */${bytes.length}`);
        return;
      }
      const desde = v(c.desde);
      const hasta = v(c.hasta);
      assert.deepEqual(r.cuerpo, bytes.subarray(desde, hasta + 1));
      assert.equal(Number(r.cabeceras['content-length']), hasta - desde + 1);
      if (c.estado === 206) assert.equal(r.cabeceras['content-range'], `bytes ${desde}-${hasta}/${bytes.length}`);
      else assert.equal(r.cabeceras['content-range'], undefined);
    });
  }
  test('HEAD: la cabecera del GET sin cuerpo', async () => {
    const r = await pedir({ metodo: 'HEAD', url: `${f.info.base}${pista.path}&token=token-bar` });
    assert.equal(r.estado, 200);
    assert.equal(Number(r.cabeceras['content-length']), bytes.length);
    assert.equal(r.cuerpo.length, 0);
  });
  test('"&dl=1" y la consulta del equipo no cambian el archivo; ni gzip', async () => {
    const r = await pedir({ url: `${f.info.base}${pista.path}&dl=1&disp=ses-1&token=token-bar`, cabeceras: { 'Accept-Encoding': 'gzip' } });
    assert.equal(r.estado, 200);
    assert.equal(r.cabeceras['content-encoding'], undefined);
    assert.deepEqual(r.cuerpo, bytes);
  });
  const errores = [
    { nombre: 'sin token: 401', sufijo: '', estado: 401 },
    { nombre: 'archivo desconocido: 404', ruta: '/player/media?f=nada.mp3&token=token-bar', estado: 404 },
    { nombre: 'POST: 405', metodo: 'POST', sufijo: '&token=token-bar', estado: 405 },
  ];
  for (const c of errores) {
    test(c.nombre, async () => {
      const r = await pedir({ metodo: c.metodo || 'GET', url: f.info.base + (c.ruta || pista.path + c.sufijo) });
      assert.equal(r.estado, c.estado);
      forma(r.json, ERROR);
    });
  }
  test('video: MP4 real', async () => {
    const video = (await catalogo()).media.find((p) => p.type === 'video');
    const r = await pedir({ url: `${f.info.base}${video.path}&token=token-bar`, cabeceras: { Range: 'bytes=0-15' } });
    assert.equal(r.estado, 206);
    assert.equal(r.cabeceras['content-type'], 'video/mp4');
    assert.equal(r.cuerpo.subarray(4, 8).toString(), 'ftyp');
  });
});

const CREDITO = { ok: 'logico', creditos: 'entero' };
const CREDITOS = { ok: 'logico', agregado: 'entero', creditos: 'entero' };
const NEGADO = { ok: 'logico', error: 'texto' };
const post = (ruta, cuerpo) => pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/${ruta}`, cuerpo });

tabla('cobros, reinicio, monedas, folios y monederos', [
  {
    nombre: 'cobro: descuenta el precio y anota la reproducción',
    antes: async () => ({ t: (await catalogo()).media[0].path }),
    metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: (c) => ({ solicitud: 's1', t: c.t, token: 'token-bar' }),
    estado: 200, forma: CREDITO,
    revisar: async (r) => {
      assert.equal(r.json.ok, true);
      assert.equal(r.json.creditos, 99);
      const e = await f.control('GET', '/estado');
      assert.equal(e.cuentas.find((x) => x.usuario === 'bar').reproducciones.length, 1);
    },
  },
  {
    nombre: 'cobro: la misma solicitud repite la respuesta y cobra una vez',
    antes: async () => ({ t: (await catalogo()).media[1].path }),
    metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: (c) => ({ solicitud: 's1', t: c.t, token: 'token-bar' }),
    estado: 200,
    revisar: async (r, c) => {
      const otra = await post('credito', { solicitud: 's1', t: c.t, token: 'token-bar' });
      assert.deepEqual(otra.json, r.json);
      const nueva = await post('credito', { solicitud: 's2', t: c.t, token: 'token-bar' });
      assert.equal(nueva.json.creditos, 98);
    },
  },
  {
    nombre: 'cobro sin saldo: ok false y no se recuerda (el reintento tras cargar cobra)',
    antes: async () => {
      await f.control('POST', '/sembrar', { tarifas: { costoCredito: 10 } });
      return { t: (await catalogo('token-empleado')).media[0].path };
    },
    metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: (c) => ({ solicitud: 'a', t: c.t, token: 'token-empleado' }),
    estado: 200, json: { ok: false, error: 'Saldo insuficiente.', creditos: 5 },
    revisar: async (r, c) => {
      await f.control('POST', '/sembrar', { cuentas: [{ usuario: 'empleado', creditos: 20 }] });
      const tras = await post('credito', { solicitud: 'a', t: c.t, token: 'token-empleado' });
      assert.deepEqual(tras.json, { ok: true, creditos: 10, cobrado: 10 });
    },
  },
  {
    nombre: 'cobro de una canción bloqueada: ok false',
    antes: async () => {
      const p = (await catalogo()).media[2];
      await post('bloquear', { title: p.title.toUpperCase(), token: 'token-bar' });
      return { t: p.path };
    },
    metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: (c) => ({ solicitud: 'x', t: c.t, token: 'token-bar' }),
    estado: 200, forma: NEGADO, revisar: (r) => assert.equal(r.json.ok, false),
  },
  {
    nombre: 'cobro de una ruta que no está en el catálogo: ok false', metodo: 'POST', ruta: '/api/cantarel/credito',
    cuerpo: { solicitud: 'x', t: '/player/media?f=otra.mp3', token: 'token-bar' }, estado: 200, forma: NEGADO,
  },
  { nombre: 'cobro sin t: 400', metodo: 'POST', ruta: '/api/cantarel/credito', cuerpo: { solicitud: 'x', token: 'token-bar' }, estado: 400, forma: ERROR },
  {
    nombre: 'reinicio de un bar: saldo 0', metodo: 'POST', ruta: '/api/cantarel/reiniciar', cuerpo: { solicitud: 'r1', token: 'token-bar' },
    estado: 200, json: { ok: true, creditos: 0 },
  },
  {
    nombre: 'reinicio de otra cuenta: negado', metodo: 'POST', ruta: '/api/cantarel/reiniciar', cuerpo: { solicitud: 'r1', token: 'token-empleado' },
    estado: 200, forma: NEGADO,
  },
  {
    nombre: 'moneda a mano: el valor de la moneda', metodo: 'POST', ruta: '/api/cantarel/monedas', cuerpo: { token: 'token-bar' },
    estado: 200, forma: CREDITOS, json: { ok: true, agregado: 4, creditos: 104 },
  },
  {
    nombre: 'moneda sin monedas habilitadas: negada', metodo: 'POST', ruta: '/api/cantarel/monedas', cuerpo: { token: 'token-empleado' },
    estado: 200, forma: NEGADO,
  },
  {
    nombre: 'folio: una sola vez', metodo: 'POST', ruta: '/api/cantarel/folio', cuerpo: { code: 'FOLIO-10', token: 'token-bar' },
    estado: 200, json: { ok: true, agregado: 10, creditos: 110 },
    revisar: async () => {
      const otra = await post('folio', { code: 'FOLIO-10', token: 'token-admin' });
      assert.equal(otra.json.ok, false);
      forma(otra.json, NEGADO);
    },
  },
  { nombre: 'folio ya usado', metodo: 'POST', ruta: '/api/cantarel/folio', cuerpo: { code: 'FOLIO-USADO', token: 'token-bar' }, estado: 200, forma: NEGADO },
  { nombre: 'folio con espacios no coincide', metodo: 'POST', ruta: '/api/cantarel/folio', cuerpo: { code: ' FOLIO-50', token: 'token-bar' }, estado: 200, forma: NEGADO },
  {
    nombre: 'monedero: unidades por el valor, una vez por solicitud, contadas por canal', metodo: 'POST', ruta: '/api/cantarel/entrada',
    cuerpo: { canal: 2, solicitud: 'm1', token: 'token-bar', unidades: 3 }, estado: 200, json: { ok: true, agregado: 12, creditos: 112 },
    revisar: async () => {
      const otra = await post('entrada', { canal: 2, solicitud: 'm1', token: 'token-bar', unidades: 3 });
      assert.deepEqual(otra.json, { ok: true, agregado: 12, creditos: 112 });
      await post('entrada', { canal: 1, solicitud: 'm2', token: 'token-bar', unidades: 1 });
      const e = await f.control('GET', '/estado');
      assert.deepEqual(e.cuentas.find((x) => x.usuario === 'bar').monedasPorCanal, { 1: 1, 2: 3, manual: 0 });
    },
  },
  { nombre: 'monedero 3: negado', metodo: 'POST', ruta: '/api/cantarel/entrada', cuerpo: { canal: 3, solicitud: 'm', token: 'token-bar', unidades: 1 }, estado: 200, forma: NEGADO },
  { nombre: 'monedero con unidades 0: negado', metodo: 'POST', ruta: '/api/cantarel/entrada', cuerpo: { canal: 1, solicitud: 'm', token: 'token-bar', unidades: 0 }, estado: 200, forma: NEGADO },
  { nombre: 'monedero con canal de texto: 400', metodo: 'POST', ruta: '/api/cantarel/entrada', cuerpo: { canal: '1', solicitud: 'm', token: 'token-bar', unidades: 1 }, estado: 400, forma: ERROR },
]);

tabla('tarifas', [
  { nombre: 'un bar las lee sin poder editarlas', ruta: '/api/cantarel/tarifas?token=token-bar', estado: 200, forma: TARIFAS, revisar: (r) => assert.equal(r.json.editable, false) },
  {
    nombre: 'el administrador las lee editables, en el orden del registro', ruta: '/api/cantarel/tarifas?token=token-admin', estado: 200,
    json: { costoCredito: 1, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: true },
    revisar: (r) => assert.deepEqual(Object.keys(r.json), Object.keys(TARIFAS)),
  },
  {
    nombre: 'guardar como bar: 403', metodo: 'POST', ruta: '/api/cantarel/tarifas', estado: 403, forma: ERROR,
    cuerpo: { tarifas: { costoCredito: 2, denominacionMoneda: 5, editable: true, moneda: 'USD', monedasActivas: true, valorMoneda: 3 }, token: 'token-bar' },
  },
  {
    nombre: 'guardar como administrador: responde lo guardado (centavos) y rige cobros y catálogo', metodo: 'POST', ruta: '/api/cantarel/tarifas', estado: 200,
    cuerpo: { tarifas: { costoCredito: 3, denominacionMoneda: 12.345, editable: false, moneda: 'USD', monedasActivas: false, valorMoneda: 7 }, token: 'token-admin' },
    json: { costoCredito: 3, valorMoneda: 7, monedasActivas: false, denominacionMoneda: 12.35, moneda: 'USD', editable: true },
    revisar: async () => {
      const c = await catalogo();
      assert.equal(c.costo_credito, 3);
      assert.equal(c.valor_moneda, 7);
      assert.equal(c.perfil.monedas, false);
      const cobro = await post('credito', { solicitud: 'z', t: c.media[0].path, token: 'token-bar' });
      assert.equal(cobro.json.creditos, 97);
    },
  },
  {
    nombre: 'guardar fuera de límites: 400', metodo: 'POST', ruta: '/api/cantarel/tarifas', estado: 400, forma: ERROR,
    cuerpo: { tarifas: { costoCredito: 0, denominacionMoneda: 5, editable: true, moneda: 'MXN', monedasActivas: true, valorMoneda: 3 }, token: 'token-admin' },
  },
  { nombre: 'guardar sin tarifas: 400', metodo: 'POST', ruta: '/api/cantarel/tarifas', cuerpo: { token: 'token-admin' }, estado: 400, forma: ERROR },
]);

describe('con --solicitudes-v4, sólo solicitudes UUID de versión 4 en minúsculas', () => {
  let estricta;
  before(async () => { estricta = await arrancar(['--solicitudes-v4']); });
  after(async () => { await estricta.parar(); });
  const V4 = '0f8b2c1e-3a4d-4e5f-9a6b-7c8d9e0f1a2b';
  const casos = [
    { nombre: 'versión 4', solicitud: V4, estado: 200 },
    { nombre: 'versión 8', solicitud: V4.replace('-4e5f-', '-8e5f-'), estado: 400 },
    { nombre: 'variante que no es 10', solicitud: V4.replace('-9a6b-', '-ca6b-'), estado: 400 },
    { nombre: 'mayúsculas', solicitud: V4.toUpperCase(), estado: 400 },
    { nombre: 'sin guiones', solicitud: V4.replaceAll('-', ''), estado: 400 },
    { nombre: 'texto libre', solicitud: 's-1', estado: 400 },
  ];
  for (const c of casos) {
    test(c.nombre, async () => {
      await estricta.control('POST', '/reiniciar');
      const ruta = (await pedir({ url: `${estricta.info.base}/api/cantarel/catalogo?token=token-bar` })).json.media[0].path;
      const operaciones = {
        credito: { solicitud: c.solicitud, t: ruta, token: 'token-bar' },
        entrada: { canal: 1, solicitud: c.solicitud, token: 'token-bar', unidades: 1 },
        reiniciar: { solicitud: c.solicitud, token: 'token-bar' },
      };
      for (const [operacion, cuerpo] of Object.entries(operaciones)) {
        const r = await pedir({ metodo: 'POST', url: `${estricta.info.base}/api/cantarel/${operacion}`, cuerpo });
        assert.equal(r.estado, c.estado, `${operacion}: ${r.texto}`);
        if (c.estado === 200) assert.equal(r.json.ok, true, `${operacion}: ${r.texto}`);
        else forma(r.json, ERROR);
      }
      const saldo = (await estricta.control('GET', '/estado')).cuentas.find((x) => x.usuario === 'bar').creditos;
      assert.equal(saldo, c.estado === 200 ? 0 : 100, 'nada se movió con una solicitud rechazada');
    });
  }
});

const PEDIDO = { id: 'entero', ruta: 'texto', titulo: 'texto', artista: 'texto', prioridad: 'logico', sin_cobro: 'logico' };

tabla('pedidos de los clientes y anuncios', [
  {
    nombre: 'cola: pedidos pendientes', antes: async () => {
      await f.control('POST', '/pedidos', { indice: 2, prioridad: true });
      await f.control('POST', '/pedidos', { ruta: '/player/media?f=fuera.mp3', titulo: 'Fuera', artista: 'Nadie', sin_cobro: true });
      await f.control('POST', '/pedidos', { usuario: 'admin', indice: 1 });
    },
    ruta: '/api/cantarel/cola?token=token-bar', estado: 200, forma: { items: [PEDIDO] },
    revisar: (r) => {
      assert.equal(r.json.items.length, 2);
      assert.equal(r.json.items[0].prioridad, true);
      assert.deepEqual(r.json.items[1], { id: 2, ruta: '/player/media?f=fuera.mp3', titulo: 'Fuera', artista: 'Nadie', prioridad: false, sin_cobro: true });
    },
  },
  {
    nombre: 'informe "sonando": sale de la cola y se anota', antes: async () => f.control('POST', '/pedidos', { indice: 1 }),
    metodo: 'POST', ruta: (p) => `/api/cantarel/cola/${p.id}/estado`, cuerpo: { estado: 'sonando', token: 'token-bar' }, estado: 200,
    revisar: async () => {
      const c = await pedir({ url: `${f.info.base}/api/cantarel/cola?token=token-bar` });
      assert.deepEqual(c.json.items, []);
      const e = await f.control('GET', '/estado');
      assert.deepEqual(e.pedidos[0].informes.map((i) => i.estado), ['sonando']);
    },
  },
  {
    nombre: 'informe con otro estado: 400', antes: async () => f.control('POST', '/pedidos', { indice: 1 }),
    metodo: 'POST', ruta: (p) => `/api/cantarel/cola/${p.id}/estado`, cuerpo: { estado: 'Sonando', token: 'token-bar' }, estado: 400, forma: ERROR,
  },
  { nombre: 'informe de un pedido desconocido: 404', metodo: 'POST', ruta: '/api/cantarel/cola/99/estado', cuerpo: { estado: 'tocada', token: 'token-bar' }, estado: 404, forma: ERROR },
  {
    nombre: 'la página de pedidos del perfil lista canciones y recibe un pedido', https: true,
    antes: async () => ({ url: new URL((await pedir({ url: `${f.info.base}/api/cantarel/verificar?token=token-bar` })).json.perfil.pedidos.url) }),
    ruta: (c) => c.url.pathname, estado: 200,
    revisar: async (r, c) => {
      assert.match(r.texto, /Canción 001/);
      const ruta = (await catalogo()).media[4].path;
      const form = await pedir({
        metodo: 'POST', url: c.url.href, ca: f.ca, cuerpo: `ruta=${encodeURIComponent(ruta)}&prioridad=true`,
        cabeceras: { 'Content-Type': 'application/x-www-form-urlencoded' },
      });
      assert.equal(form.estado, 200);
      const cola = await pedir({ url: `${f.info.base}/api/cantarel/cola?token=token-bar` });
      assert.deepEqual(cola.json.items.map((i) => [i.ruta, i.prioridad]), [[ruta, true]]);
      const tv = await pedir({ url: c.url.href.replace('/pedir/', '/tv/'), ca: f.ca });
      assert.equal(tv.estado, 200);
    },
  },
  {
    nombre: 'anuncios: cada y lista', antes: () => f.control('POST', '/sembrar', { anuncios: { cada: 3, anuncios: [{ url: 'https://example.com/a.png', duracion: 5, titulo: 'Promo' }] } }),
    ruta: '/api/cantarel/anuncios?token=token-bar', estado: 200,
    json: { cada: 3, anuncios: [{ url: 'https://example.com/a.png', duracion: 5, titulo: 'Promo' }] },
  },
]);

tabla('registro de equipos y latido', [
  {
    nombre: 'registro: sesión y clave', metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', estado: 200,
    cuerpo: cuerpoRegistro('e1'), forma: { sesion: 'texto', clave: 'texto', mediaQuery: 'texto' },
    revisar: async (r) => {
      const s = (await f.control('GET', '/estado')).sesiones[0];
      assert.equal(s.id, r.json.sesion);
      assert.equal(s.equipo_id, 'e1');
    },
  },
  {
    nombre: 'registro con version_so que no es texto: 400', metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', estado: 400, forma: ERROR,
    cuerpo: { ...cuerpoRegistro(), version_so: 12 },
  },
  { nombre: 'registro sin equipo_id: 400', metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', cuerpo: { token: 'token-bar' }, estado: 400, forma: ERROR },
  {
    nombre: 'registro mínimo (token y equipo_id): los demás quedan vacíos', metodo: 'POST', ruta: '/api/cantarel/equipos/registrar',
    cuerpo: { token: 'token-bar', equipo_id: 'e5' }, estado: 200,
    revisar: async () => assert.equal((await f.control('GET', '/estado')).sesiones[0].nombre, ''),
  },
  {
    nombre: 'registrar otra vez el mismo equipo: misma sesión, clave nueva', antes: () => registrarEquipo('e1'),
    metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', cuerpo: cuerpoRegistro('e1'), estado: 200,
    revisar: (r, e) => { assert.equal(r.json.sesion, e.sesion); assert.notEqual(r.json.clave, e.clave); },
  },
  {
    nombre: 'registro con token ajeno: 401', metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', estado: 401, forma: ERROR,
    cuerpo: cuerpoRegistro('e1', 'x'),
  },
  {
    nombre: 'registro de un equipo baneado: 403 EQUIPO_BANEADO', antes: () => f.control('POST', '/banear', { equipo_id: 'e1', motivo: 'No pagó' }),
    metodo: 'POST', ruta: '/api/cantarel/equipos/registrar', cuerpo: cuerpoRegistro('e1'), estado: 403,
    json: { codigo: 'EQUIPO_BANEADO', error: 'No pagó' },
  },
  {
    nombre: 'latido con la identidad: estado con comando null', antes: () => registrarEquipo(),
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: identidad, cuerpo: cuerpoLatido(), estado: 200,
    forma: { ok: 'logico', sesion: 'texto', ultimoLatido: 'texto', mediaQuery: 'texto', comando: 'nulo', comandoId: 'nulo' },
    revisar: (r) => assert.match(r.json.ultimoLatido, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/),
  },
  ...[
    ['uptime fraccionario', { uptime: 1.5 }],
    ['sin metricas', { metricas: undefined }],
    ['ubicación sin tenerla activa', { ubicacion: { latitud: 1 } }],
    ['sistema que no es objeto', { sistema: [] }],
  ].map(([que, cambio]) => ({
    nombre: `latido con ${que}: 400`, antes: () => registrarEquipo(),
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: identidad, cuerpo: { ...cuerpoLatido(), ...cambio },
    estado: 400, forma: ERROR,
  })),
  {
    nombre: 'latido sin identidad: 401 EQUIPO_NO_REGISTRADO', metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cuerpo: cuerpoLatido(),
    estado: 401, forma: BAN, revisar: (r) => assert.equal(r.json.codigo, 'EQUIPO_NO_REGISTRADO'),
  },
  {
    nombre: 'latido con otra clave: EQUIPO_NO_REGISTRADO', antes: () => registrarEquipo(),
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: (e) => ({ ...identidad(e), 'X-Ruk-Key': 'otra' }), cuerpo: cuerpoLatido(),
    estado: 401, revisar: (r) => assert.equal(r.json.codigo, 'EQUIPO_NO_REGISTRADO'),
  },
  {
    nombre: 'latido con el token de otra cuenta: EQUIPO_NO_REGISTRADO', antes: () => registrarEquipo(),
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: identidad, cuerpo: cuerpoLatido('token-admin'),
    estado: 401, revisar: (r) => assert.equal(r.json.codigo, 'EQUIPO_NO_REGISTRADO'),
  },
  {
    nombre: 'latido entrega las órdenes del equipo una por latido, con su id', antes: async () => {
      const e = await registrarEquipo();
      for (const [command, value] of [['play_pause', 50], ['volume', 20]]) {
        const r = await post('equipos/comando', { command, sesion: e.sesion, token: 'token-bar', value });
        assert.equal(r.json.ok, true);
      }
      return e;
    },
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: identidad, cuerpo: cuerpoLatido(), estado: 200,
    revisar: async (r, e) => {
      assert.equal(r.json.comando, 'play_pause');
      const l = () => pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/equipos/latido`, cabeceras: identidad(e), cuerpo: cuerpoLatido() });
      const segundo = (await l()).json;
      assert.equal(segundo.comando, 'volume:20');
      assert.notEqual(segundo.comandoId, r.json.comandoId);
      assert.equal((await l()).json.comando, null);
    },
  },
  {
    nombre: 'latido baneado: 403; tras desbanear, aceptado', antes: async () => {
      const e = await registrarEquipo();
      await f.control('POST', '/banear', { sesion: e.sesion });
      return e;
    },
    metodo: 'POST', ruta: '/api/cantarel/equipos/latido', cabeceras: identidad, cuerpo: cuerpoLatido(), estado: 403, forma: BAN,
    revisar: async (r, e) => {
      assert.equal(r.json.codigo, 'EQUIPO_BANEADO');
      await f.control('POST', '/desbanear', { equipo_id: e.id });
      const otra = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/equipos/latido`, cabeceras: identidad(e), cuerpo: cuerpoLatido() });
      assert.equal(otra.estado, 200);
    },
  },
]);

const BLOQUEADA = { id: 'entero', title: 'texto' };

tabla('panel: control, historial, bloqueos, favoritos, órdenes y equipos', [
  {
    nombre: 'control: perfil, bloqueadas, recientes y lo que suena', antes: async () => {
      const p = (await catalogo()).media[0];
      await post('credito', { solicitud: 'c1', t: p.path, token: 'token-bar' });
      await post('bloquear', { title: 'Prohibida', token: 'token-bar' });
    },
    ruta: '/api/cantarel/control?token=token-bar', estado: 200,
    forma: { perfil: PERFIL, bloqueadas: [BLOQUEADA], recientes: ['texto'], ahora: { pista: 'texto', cuando: 'texto' } },
    revisar: (r) => { assert.equal(r.json.recientes.length, 1); assert.equal(r.json.bloqueadas[0].title, 'Prohibida'); },
  },
  { nombre: 'control sin reproducciones: ahora null', ruta: '/api/cantarel/control?token=token-bar', estado: 200, forma: { ahora: 'nulo', recientes: [] } },
  {
    nombre: 'guardar control: el anuncio activo es el mensaje del perfil', metodo: 'POST', ruta: '/api/cantarel/control', estado: 200,
    cuerpo: { anuncio: '2x1 hoy', anuncio_activo: true, mantenimiento: true, token: 'token-bar', umbral_bajo: 25 },
    forma: { perfil: PERFIL },
    revisar: (r) => {
      assert.equal(r.json.perfil.mensaje, '2x1 hoy');
      assert.equal(r.json.perfil.mantenimiento, true);
      assert.equal(r.json.perfil.umbralBajo, 25);
    },
  },
  {
    nombre: 'guardar control con el anuncio apagado: mensaje null', metodo: 'POST', ruta: '/api/cantarel/control', estado: 200,
    cuerpo: { anuncio: '2x1 hoy', anuncio_activo: false, mantenimiento: false, token: 'token-bar', umbral_bajo: 0 },
    revisar: (r) => assert.equal(r.json.perfil.mensaje, null),
  },
  {
    nombre: 'guardar control con umbral 1001: 400', metodo: 'POST', ruta: '/api/cantarel/control', estado: 400, forma: ERROR,
    cuerpo: { anuncio: '', anuncio_activo: false, mantenimiento: false, token: 'token-bar', umbral_bajo: 1001 },
  },
  {
    nombre: 'historial: reproducciones, cargas, populares y resumen', antes: async () => {
      await f.control('POST', '/reloj', { ahora: '2026-03-15T12:00:00Z' });
      const m = (await catalogo()).media;
      for (const [i, s] of [[0, 'a'], [1, 'b'], [0, 'c']]) await post('credito', { solicitud: s, t: m[i].path, token: 'token-bar' });
      await post('folio', { code: 'FOLIO-50', token: 'token-bar' });
      await f.control('POST', '/sembrar', { historial: [{ usuario: 'bar', pista: 'Vieja — X', fecha: '2026-01-01 10:00:00' }] });
    },
    ruta: '/api/cantarel/historial?token=token-bar&periodo=7&orden=newest', estado: 200,
    forma: {
      reproducciones: [{ pista: 'texto', fecha: 'texto' }], creditos: [{ cantidad: 'entero', fecha: 'texto' }],
      populares: [{ pista: 'texto', veces: 'entero' }], resumen: { hoy: 'entero', total: 'entero', cargadoMes: 'entero', saldo: 'entero' },
    },
    revisar: (r) => {
      assert.equal(r.json.reproducciones.length, 3);
      assert.equal(r.json.reproducciones[0].fecha, '2026-03-15 12:00:00');
      assert.equal(r.json.populares[0].veces, 2);
      assert.deepEqual(r.json.creditos, [{ cantidad: 50, fecha: '2026-03-15 12:00:00' }]);
      assert.deepEqual(r.json.resumen, { hoy: 3, total: 4, cargadoMes: 50, saldo: 147 });
    },
  },
  { nombre: 'historial sin periodo: 400', ruta: '/api/cantarel/historial?token=token-bar&orden=newest', estado: 400, forma: ERROR },
  {
    nombre: 'bloquear: la lista queda con id y título; sin repetir', metodo: 'POST', ruta: '/api/cantarel/bloquear',
    antes: () => post('bloquear', { title: 'Una', token: 'token-bar' }),
    cuerpo: { title: 'una ', token: 'token-bar' }, estado: 200, forma: { bloqueadas: [BLOQUEADA] },
    revisar: (r) => assert.equal(r.json.bloqueadas.length, 1),
  },
  { nombre: 'bloquear un título en blanco: 400', metodo: 'POST', ruta: '/api/cantarel/bloquear', cuerpo: { title: '  ', token: 'token-bar' }, estado: 400, forma: ERROR },
  {
    nombre: 'desbloquear por id', antes: async () => (await post('bloquear', { title: 'Una', token: 'token-bar' })).json.bloqueadas[0],
    metodo: 'POST', ruta: '/api/cantarel/desbloquear', cuerpo: (b) => ({ id: b.id, token: 'token-bar' }), estado: 200, json: { bloqueadas: [] },
  },
  { nombre: 'desbloquear un id desconocido: 404', metodo: 'POST', ruta: '/api/cantarel/desbloquear', cuerpo: { id: 77, token: 'token-bar' }, estado: 404, forma: ERROR },
  {
    nombre: 'favorito: la misma petición agrega y quita', antes: async () => ({ path: (await catalogo()).media[3].path }),
    metodo: 'POST', ruta: '/api/cantarel/favorito', cuerpo: (c) => ({ path: c.path, token: 'token-bar' }), estado: 200, forma: { favoritos: ['texto'] },
    revisar: async (r, c) => {
      assert.deepEqual(r.json.favoritos, [c.path]);
      assert.deepEqual((await catalogo()).favoritos, [c.path]);
      assert.deepEqual((await post('favorito', { path: c.path, token: 'token-bar' })).json, { favoritos: [] });
    },
  },
  { nombre: 'favorito de una ruta desconocida: 404', metodo: 'POST', ruta: '/api/cantarel/favorito', cuerpo: { path: '/player/media?f=x', token: 'token-bar' }, estado: 404, forma: ERROR },
  { nombre: 'orden a la cuenta', metodo: 'POST', ruta: '/api/cantarel/comando', cuerpo: { command: 'next', token: 'token-bar', value: 50 }, estado: 200, json: { ok: true } },
  { nombre: 'orden desconocida: 400', metodo: 'POST', ruta: '/api/cantarel/comando', cuerpo: { command: 'apagar', token: 'token-bar', value: 50 }, estado: 400, forma: ERROR },
  {
    nombre: 'orden a un equipo de otra cuenta: 404 con ok false', antes: () => registrarEquipo('e9', 'token-admin'),
    metodo: 'POST', ruta: '/api/cantarel/equipos/comando', cuerpo: (e) => ({ command: 'next', sesion: e.sesion, token: 'token-bar', value: 50 }),
    estado: 404, forma: { ok: 'logico', error: 'texto' },
  },
  {
    nombre: 'equipos: las sesiones de la cuenta', antes: async () => {
      const e = await registrarEquipo();
      await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/equipos/latido`, cabeceras: identidad(e), cuerpo: cuerpoLatido() });
      await registrarEquipo('e2');
      await registrarEquipo('e3', 'token-admin');
      return e;
    },
    ruta: '/api/cantarel/equipos?token=token-bar', estado: 200,
    forma: { sesiones: [{ id: 'texto', nombre: 'texto', so: 'texto', version_app: 'texto', equipo_id: 'texto', ultimo_latido: 'texto|nulo', baneado: 'logico' }] },
    revisar: (r, e) => {
      assert.equal(r.json.sesiones.length, 2);
      const mia = r.json.sesiones.find((s) => s.id === e.sesion);
      assert.match(mia.ultimo_latido, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
      assert.equal(r.json.sesiones.find((s) => s.equipo_id === 'e2').ultimo_latido, null);
    },
  },
]);

const vc = (ruta) => `/api/cantarel/vc${ruta}`;
const vcPost = (ruta, cuerpo, token = 'token-bar') => post(`vc${ruta}`, { ...cuerpo, token });
const vcGet = (ruta, token = 'token-bar') => pedir({ url: `${f.info.base}${vc(ruta)}${ruta.includes('?') ? '&' : '?'}token=${token}` });
const CONTACTO = { id: 'entero', handle: 'texto', alias: 'texto', nombre: 'texto', en_linea: 'logico' };

tabla('videollamadas', [
  { nombre: 'perfil', ruta: vc('/perfil?token=token-bar'), estado: 200, json: { handle: 'bar', nombre: 'Bar La Esquina', solo_contactos: false } },
  {
    nombre: 'guardar perfil', metodo: 'POST', ruta: vc('/perfil'), cuerpo: { handle: 'la_esquina', nombre: 'La Esquina', solo_contactos: true, token: 'token-bar' },
    estado: 200, json: { handle: 'la_esquina', nombre: 'La Esquina', solo_contactos: true },
  },
  { nombre: 'guardar perfil con un handle ocupado: 409', metodo: 'POST', ruta: vc('/perfil'), cuerpo: { handle: 'admin', nombre: 'X', solo_contactos: false, token: 'token-bar' }, estado: 409, forma: ERROR },
  { nombre: 'buscar a otro', ruta: vc('/buscar?handle=admin&token=token-bar'), estado: 200, json: { existe: true, es_yo: false, ya_contacto: false, nombre: 'Administración', handle: 'admin' } },
  { nombre: 'buscar a uno mismo', ruta: vc('/buscar?handle=bar&token=token-bar'), estado: 200, forma: { existe: 'logico', es_yo: 'logico' }, revisar: (r) => assert.equal(r.json.es_yo, true) },
  { nombre: 'buscar a nadie', ruta: vc('/buscar?handle=nadie&token=token-bar'), estado: 200, revisar: (r) => assert.equal(r.json.existe, false) },
  {
    nombre: 'agregar, renombrar y borrar contactos', metodo: 'POST', ruta: vc('/contactos'), cuerpo: { handle: 'admin', alias: 'Jefe', token: 'token-bar' },
    estado: 200, forma: { contactos: [CONTACTO] },
    revisar: async (r) => {
      const id = r.json.contactos[0].id;
      assert.equal((await vcPost(`/contactos/${id}`, { alias: 'Oficina' })).json.contactos[0].alias, 'Oficina');
      assert.equal((await vcGet('/contactos')).json.contactos.length, 1);
      assert.deepEqual((await vcPost(`/contactos/${id}/borrar`, {})).json, { contactos: [] });
    },
  },
  { nombre: 'agregar a un desconocido: 404', metodo: 'POST', ruta: vc('/contactos'), cuerpo: { handle: 'nadie', token: 'token-bar' }, estado: 404, forma: ERROR },
  {
    nombre: 'crear llamada: registro de acceso', metodo: 'POST', ruta: vc('/llamadas'), cuerpo: { titulo: 'Junta', invitar: ['admin'], token: 'token-bar' },
    estado: 200, forma: ACCESO_LLAMADA,
    revisar: async (r) => {
      assert.match(r.json.codigo, /^\d{9}$/);
      assert.equal(r.json.codigo_fmt, `${r.json.codigo.slice(0, 3)}-${r.json.codigo.slice(3, 6)}-${r.json.codigo.slice(6)}`);
      assert.equal(r.json.es_anfitrion, true);
      assert.equal(r.json.senal.url, `ws://127.0.0.1:${f.info.http}/senal`);
      const p = await vcGet('/pendientes', 'token-admin');
      forma(p.json, { invitaciones: [{ id: 'entero', de: { nombre: 'texto', handle: 'texto' }, titulo: 'texto' }] });
      assert.equal(p.json.invitaciones[0].de.handle, 'bar');
      const acepta = await vcPost(`/invitaciones/${p.json.invitaciones[0].id}/responder`, { aceptar: true, bloquear: false }, 'token-admin');
      forma(acepta.json, ACCESO_LLAMADA);
      assert.equal(acepta.json.es_anfitrion, false);
      assert.equal(acepta.json.codigo, r.json.codigo);
    },
  },
  {
    nombre: 'unirse con el código; invitar; salir; terminar; historial', antes: async () => (await vcPost('/llamadas', {})).json,
    metodo: 'POST', ruta: vc('/llamadas/unirse'), cuerpo: (a) => ({ codigo: a.codigo, token: 'token-admin' }), estado: 200, forma: ACCESO_LLAMADA,
    revisar: async (r, a) => {
      const inv = await vcPost(`/llamadas/${a.codigo}/invitar`, { handle: 'empleado' });
      forma(inv.json, { nota: 'texto', en_linea: 'logico' });
      assert.equal((await vcPost(`/llamadas/${a.codigo}/salir`, { peer: r.json.peer }, 'token-admin')).estado, 200);
      assert.equal((await vcPost(`/llamadas/${a.codigo}/terminar`, {}, 'token-admin')).estado, 403);
      assert.equal((await vcPost(`/llamadas/${a.codigo}/terminar`, {})).estado, 200);
      assert.equal((await vcPost('/llamadas/unirse', { codigo: a.codigo }, 'token-empleado')).estado, 410);
      const h = await vcGet('/historial');
      forma(h.json, { historial: [{ titulo: 'texto', codigo: 'texto', con: ['texto'], segundos: 'entero', fecha: 'texto' }] });
      assert.deepEqual(h.json.historial[0].con, ['Administración']);
    },
  },
  { nombre: 'unirse a un código desconocido: 404', metodo: 'POST', ruta: vc('/llamadas/unirse'), cuerpo: { codigo: '000000000', token: 'token-bar' }, estado: 404, forma: ERROR },
  {
    nombre: 'rechazar una invitación y bloquear a quien invita', antes: async () => {
      await vcPost('/llamadas', { invitar: ['admin'] });
      return (await vcGet('/pendientes', 'token-admin')).json.invitaciones[0];
    },
    metodo: 'POST', ruta: (i) => vc(`/invitaciones/${i.id}/responder`), cuerpo: { aceptar: false, bloquear: true, token: 'token-admin' }, estado: 200,
    revisar: async () => {
      await vcPost('/llamadas', { invitar: ['admin'] });
      assert.deepEqual((await vcGet('/pendientes', 'token-admin')).json, { invitaciones: [] });
    },
  },
  {
    nombre: 'página servida: la cabecera X-Cantarel-Token vacía usa la cuenta del navegador', ruta: vc('/perfil'), cabeceras: { 'X-Cantarel-Token': '' },
    estado: 200, revisar: (r) => assert.equal(r.json.handle, 'bar'),
  },
  { nombre: 'operación desconocida: 404', ruta: vc('/nada?token=token-bar'), estado: 404, forma: ERROR },
  {
    nombre: 'por https la señal es wss', https: true, metodo: 'POST', ruta: vc('/llamadas'), cuerpo: { token: 'token-bar' }, estado: 200,
    revisar: (r) => assert.equal(r.json.senal.url, `wss://127.0.0.1:${f.info.https}/senal`),
  },
]);
