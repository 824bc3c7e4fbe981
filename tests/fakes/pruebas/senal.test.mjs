// The signalling WebSocket of the calls: welcome, joins and leaves, relayed negotiation,
// state, keep-alive, and the close codes the call engine acts on.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { arrancar, pedir, socketSenal } from './ayuda.mjs';

let f;
before(async () => { f = await arrancar(); });
after(async () => { await f.parar(); });
beforeEach(async () => { await f.control('POST', '/reiniciar'); });

async function vc(ruta, cuerpo, token) {
  const r = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/vc${ruta}`, cuerpo: { ...cuerpo, token } });
  assert.equal(r.estado, 200, r.texto);
  return r.json;
}

async function conectar(acceso) {
  const s = socketSenal(acceso.senal.url);
  await s.abierto;
  s.enviar({ t: 'hola', token: acceso.senal.token });
  return s;
}

test('dos participantes: bienvenida, entro, senal, estado, ping y salio', async () => {
  const a = await vc('/llamadas', { titulo: 'Prueba' }, 'token-bar');
  const b = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-admin');
  const sa = await conectar(a);
  assert.deepEqual(await sa.esperar('bienvenida'), { t: 'bienvenida', max: 6, peers: [] });
  const sb = await conectar(b);
  assert.deepEqual(await sb.esperar('bienvenida'), {
    t: 'bienvenida', max: 6, peers: [{ peer: a.peer, nombre: 'Bar La Esquina', audio: true, video: true }],
  });
  assert.deepEqual(await sa.esperar('entro'), { t: 'entro', peer: b.peer, nombre: 'Administración' });

  const oferta = { desc: { type: 'offer', sdp: 'v=0\r\n' } };
  sb.enviar({ t: 'senal', a: a.peer, d: oferta });
  assert.deepEqual(await sa.esperar('senal'), { t: 'senal', de: b.peer, d: oferta });
  sa.enviar({ t: 'senal', a: b.peer, d: { ice: { candidate: 'c1' } } });
  assert.deepEqual(await sb.esperar('senal'), { t: 'senal', de: a.peer, d: { ice: { candidate: 'c1' } } });

  sa.enviar({ t: 'estado', audio: false, video: true });
  assert.deepEqual(await sb.esperar('estado'), { t: 'estado', peer: a.peer, audio: false, video: true });
  sa.enviar({ t: 'ping' });
  await sa.esperar('pong');
  sa.ws.send('no es json');
  sa.enviar({ t: 'otra-cosa' });

  sb.ws.close(1000);
  assert.deepEqual(await sa.esperar('salio'), { t: 'salio', peer: b.peer });
  const r = await f.control('GET', '/senal');
  assert.ok(r.mensajes.some((m) => m.sentido === 'entrada' && m.mensaje.t === 'senal'));
  sa.ws.close();
});

test('un mensaje antes de "hola" recibe un error', async () => {
  const a = await vc('/llamadas', {}, 'token-bar');
  const s = socketSenal(a.senal.url);
  await s.abierto;
  s.enviar({ t: 'ping' });
  assert.equal((await s.esperar('error')).t, 'error');
  s.ws.close();
});

test('códigos de cierre: 4002 token vencido, 4003 terminada, 4004 expulsado, 4005 llena', async (t) => {
  await t.test('4002', async () => {
    const s = socketSenal(`ws://127.0.0.1:${f.info.http}/senal`);
    await s.abierto;
    s.enviar({ t: 'hola', token: 'inventado' });
    assert.equal(await s.cierre, 4002);
  });
  await t.test('4003 y "terminada" para todos cuando el anfitrión termina', async () => {
    const a = await vc('/llamadas', {}, 'token-bar');
    const b = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-admin');
    const sa = await conectar(a);
    const sb = await conectar(b);
    await sb.esperar('bienvenida');
    await vc(`/llamadas/${a.codigo}/terminar`, {}, 'token-bar');
    assert.deepEqual(await sb.esperar('terminada'), { t: 'terminada' });
    assert.equal(await sb.cierre, 4003);
    assert.equal(await sa.cierre, 4003);
    const otra = socketSenal(b.senal.url);
    await otra.abierto;
    otra.enviar({ t: 'hola', token: b.senal.token });
    assert.equal(await otra.cierre, 4003);
  });
  await t.test('4004 y "expulsado" para el quitado; "salio" para los demás', async () => {
    const a = await vc('/llamadas', {}, 'token-bar');
    const b = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-admin');
    const sa = await conectar(a);
    const sb = await conectar(b);
    await sa.esperar('entro');
    await vc(`/llamadas/${a.codigo}/expulsar`, { peer: b.peer }, 'token-bar');
    assert.deepEqual(await sb.esperar('expulsado'), { t: 'expulsado' });
    assert.equal(await sb.cierre, 4004);
    assert.deepEqual(await sa.esperar('salio'), { t: 'salio', peer: b.peer });
    const otra = socketSenal(b.senal.url);
    await otra.abierto;
    otra.enviar({ t: 'hola', token: b.senal.token });
    assert.equal(await otra.cierre, 4004);
    sa.ws.close();
  });
  await t.test('4005 cuando ya hay max conectados; unirse entonces responde 409', async () => {
    await f.control('POST', '/sembrar', { videollamadas: { max: 2 } });
    const a = await vc('/llamadas', {}, 'token-bar');
    const b = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-admin');
    const c = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-empleado');
    const sa = await conectar(a);
    const sb = await conectar(b);
    assert.equal((await sb.esperar('bienvenida')).max, 2);
    const sc = await conectar(c);
    assert.equal(await sc.cierre, 4005);
    const r = await pedir({ metodo: 'POST', url: `${f.info.base}/api/cantarel/vc/llamadas/unirse`, cuerpo: { codigo: a.codigo, token: 'token-empleado' } });
    assert.equal(r.estado, 409);
    assert.equal(typeof r.json.error, 'string');
    sa.ws.close();
    sb.ws.close();
  });
});

test('reconexión con el mismo token tras un corte del control: nueva bienvenida', async () => {
  const a = await vc('/llamadas', {}, 'token-bar');
  const b = await vc('/llamadas/unirse', { codigo: a.codigo }, 'token-admin');
  const sa = await conectar(a);
  const sb = await conectar(b);
  await sb.esperar('bienvenida');
  assert.deepEqual(await f.control('POST', '/senal/cortar', { peer: b.peer }), { cerradas: 1 });
  assert.equal(await sb.cierre, 1006);
  await sa.esperar('salio');
  const otra = await conectar(b);
  assert.deepEqual((await otra.esperar('bienvenida')).peers.map((p) => p.peer), [a.peer]);
  await f.control('POST', '/senal/cortar', { codigo: 4002 });
  assert.equal(await otra.cierre, 4002);
  assert.equal(await sa.cierre, 4002);
});

test('señal por wss en el puerto https', async () => {
  const r = await pedir({ metodo: 'POST', url: `${f.info.base_https}/api/cantarel/vc/llamadas`, cuerpo: { token: 'token-bar' }, ca: f.ca });
  const s = socketSenal(r.json.senal.url, { ca: f.ca });
  await s.abierto;
  s.enviar({ t: 'hola', token: r.json.senal.token });
  assert.equal((await s.esperar('bienvenida')).t, 'bienvenida');
  s.ws.close();
});
