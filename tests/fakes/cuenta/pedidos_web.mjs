// The guests' pages behind the profile's ordering address: /pedir/<code> lists the songs
// and files a request (form or JSON), /tv/<code> is the bar's TV page.
import { html, json, binario } from '../comun/respuestas.mjs';

function escapar(t) {
  return String(t).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function pagina(titulo, cuerpo) {
  return binario(200, 'text/html; charset=utf-8', Buffer.from(
    `<!doctype html><html lang="es"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">`
    + `<title>${escapar(titulo)}</title></head><body><h1>${escapar(titulo)}</h1>${cuerpo}</body></html>`, 'utf8'));
}

export function pedidosWebAtender(modelo, req, url, cuerpo) {
  const m = /^\/(pedir|tv)\/([a-z0-9]{6,12})\/?$/.exec(url.pathname);
  const cuenta = m && [...modelo.cuentas.values()].find((c) => c.pedidosCodigo === m[2]);
  if (!cuenta) return html(404, 'Not Found');
  if (m[1] === 'tv') {
    if (req.method !== 'GET' && req.method !== 'HEAD') return html(405, 'Method Not Allowed');
    return pagina(`Pantalla de ${cuenta.nombre}`, '<p>Pide tu canción desde tu celular.</p>');
  }
  if (req.method === 'GET' || req.method === 'HEAD') {
    const lista = modelo.catalogo.slice(0, 200).map((p) => `<li><form method="post"><input type="hidden" name="ruta" value="${escapar(p.path)}">`
      + `${escapar(p.title)} — ${escapar(p.artist)} <button>Pedir</button></form></li>`).join('');
    return pagina(`Pide tu canción en ${cuenta.nombre}`, `<ul>${lista}</ul>`);
  }
  if (req.method !== 'POST') return html(405, 'Method Not Allowed');
  const esJson = /json/i.test(req.headers['content-type'] || '');
  let datos;
  try {
    datos = esJson ? JSON.parse(cuerpo.toString('utf8')) : Object.fromEntries(new URLSearchParams(cuerpo.toString('utf8')));
  } catch {
    return json(400, { error: 'El cuerpo no es JSON válido.' });
  }
  const pista = modelo.pistaDeRuta(datos && datos.ruta);
  if (!pista) return esJson ? json(404, { error: 'La canción no existe en el catálogo.' }) : html(404, 'Not Found');
  const pedido = {
    id: modelo.siguientePedido++,
    usuario: cuenta.usuario,
    ruta: pista.path,
    titulo: pista.title,
    artista: pista.artist,
    prioridad: datos.prioridad === true || datos.prioridad === 'true',
    sin_cobro: datos.sin_cobro === true || datos.sin_cobro === 'true',
    estado: 'pendiente',
    informes: [],
  };
  modelo.pedidos.push(pedido);
  if (esJson) return json(200, { ok: true, id: pedido.id });
  return pagina('¡Listo!', `<p>${escapar(pista.title)} entró a la cola.</p>`);
}
