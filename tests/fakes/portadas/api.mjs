// The cover services as the program meets them, one handler per host: the Wikidata API, the
// Commons API and its file host, the MusicBrainz web service, and the Cover Art Archive with
// the Internet Archive's redirects down to a storage server. Replies keep the real services'
// shapes (members the program does not read included), so a reader that leans on a member
// that is not always there fails here as it would there.
import crypto from 'node:crypto';
import { binario, html, json } from '../comun/respuestas.mjs';
import {
  ALMACEN_ARCHIVE, COMMONS, COMMONS_ARCHIVOS, COVER_ART_ARCHIVE, CREATIVE_COMMONS, INTERNET_ARCHIVE, MUSICBRAINZ,
  WIKIDATA,
} from './anfitriones.mjs';
import { imagen, TIPOS } from './imagenes.mjs';
import { plano } from './modelo.mjs';

const MBID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function texto(estado, cuerpo, tipo = 'text/plain; charset=utf-8') {
  return { estado, cabeceras: { 'Content-Type': tipo }, cuerpo: Buffer.from(cuerpo, 'utf8'), comprimible: true };
}

function redirigir(estado, lugar) {
  return binario(estado, 'text/plain; charset=utf-8', Buffer.alloc(0), { Location: lugar });
}

function lista(valor) {
  if (valor === undefined || valor === null) return [];
  return Array.isArray(valor) ? valor : [valor];
}

function uuid(semilla) {
  const h = crypto.createHash('sha1').update(semilla).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-8${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

function declaracion(entidad, propiedad, datavalue, datatype) {
  return {
    mainsnak: { snaktype: 'value', property: propiedad, hash: uuid(`${entidad}${propiedad}${JSON.stringify(datavalue)}`).replace(/-/g, ''), datavalue, datatype },
    type: 'statement',
    id: `${entidad}$${uuid(`${entidad}:${propiedad}:${JSON.stringify(datavalue)}`).toUpperCase()}`,
    rank: 'normal',
  };
}

// The MusicBrainz search syntax the program sends: field:"quoted \"text\"" or field:word,
// joined by AND, each term optionally after NOT.
export function consultaLeer(q) {
  const terminos = [];
  let i = 0;
  let negar = false;
  while (i < q.length) {
    if (q[i] === ' ') { i++; continue; }
    const palabra = /^[A-Za-z-]+/.exec(q.slice(i));
    if (!palabra) throw new Error(`consulta ilegible en ${i}: ${q}`);
    i += palabra[0].length;
    if (palabra[0] === 'AND') continue;
    if (palabra[0] === 'NOT') { negar = true; continue; }
    if (q[i] !== ':') throw new Error(`falta ":" tras ${palabra[0]}`);
    i++;
    let valor = '';
    if (q[i] === '"') {
      i++;
      while (i < q.length && q[i] !== '"') {
        if (q[i] === '\\' && i + 1 < q.length) i++;
        valor += q[i++];
      }
      if (q[i] !== '"') throw new Error('comillas sin cerrar');
      i++;
    } else {
      while (i < q.length && q[i] !== ' ') valor += q[i++];
    }
    terminos.push({ campo: palabra[0].toLowerCase(), valor, negar });
    negar = false;
  }
  return terminos;
}

function creditos(g) {
  if (g.creditos) return g.creditos;
  const nombre = g.artistaNombre || g.artista || '';
  return [{ name: g.artista || '', artist: { id: uuid(`artista:${nombre}`), name: nombre, 'sort-name': nombre } }];
}

function cumple(g, t) {
  switch (t.campo) {
    case 'artist': return creditos(g).some((c) => plano(c.name || '').includes(plano(t.valor))
      || plano((c.artist && c.artist.name) || '').includes(plano(t.valor)));
    case 'releasegroup': return plano(g.titulo || '').includes(plano(t.valor));
    case 'primarytype': return plano(g.tipo || '') === plano(t.valor);
    case 'secondarytype': return (g.secundarios || []).some((s) => plano(s) === plano(t.valor));
    default: return true;
  }
}

export class Api {
  constructor(modelo) {
    this.modelo = modelo;
  }

  atender(req, url, base) {
    const anfitrion = (req.headers.host || '').replace(/:\d+$/, '').toLowerCase();
    if (req.method !== 'GET' && req.method !== 'HEAD') return texto(405, 'Method Not Allowed');
    switch (anfitrion) {
      case WIKIDATA: return this.wikidata(url);
      case COMMONS: return this.commons(url);
      case COMMONS_ARCHIVOS: return this.archivoCommons(url);
      case MUSICBRAINZ: return this.musicbrainz(req, url);
      case COVER_ART_ARCHIVE: return this.coverArtArchive(url);
      case INTERNET_ARCHIVE: return this.internetArchive(url);
      case ALMACEN_ARCHIVE: return this.almacen(url);
      case CREATIVE_COMMONS: return html(200, 'Creative Commons');
      default: return texto(421, `Misdirected Request: ${anfitrion} (${base})`);
    }
  }

  // ---- Wikidata ----

  wikidata(url) {
    if (url.pathname === '/wiki/Special:EntityData' || url.pathname.startsWith('/wiki/')) return html(200, url.pathname);
    if (url.pathname !== '/w/api.php') return html(404, 'Not Found');
    const p = url.searchParams;
    if (p.get('format') !== 'json') return texto(200, '<?xml version="1.0"?><api/>', 'text/xml; charset=utf-8');
    switch (p.get('action')) {
      case 'wbsearchentities': return json(200, this.buscarEntidades(p));
      case 'wbgetentities': return json(200, this.entidades(p));
      default: return json(200, { error: { code: 'badvalue', info: `Unrecognized value for parameter "action": ${p.get('action')}.` } });
    }
  }

  buscarEntidades(p) {
    const buscado = plano(p.get('search') || '');
    const limite = Math.min(Number(p.get('limit') || 7), 50);
    const idioma = p.get('language') || 'en';
    const hits = [];
    for (const e of this.modelo.entidades.values()) {
      if (buscado === '') break;
      let match = null;
      if (plano(e.etiqueta || '').startsWith(buscado)) match = { type: 'label', language: idioma, text: e.etiqueta };
      else {
        const alias = lista(e.alias).find((a) => plano(a).startsWith(buscado));
        if (alias !== undefined) match = { type: 'alias', language: idioma, text: alias };
      }
      if (!match) continue;
      const hit = {
        id: e.id, title: e.id, pageid: Number(e.id.slice(1)) + 100, concepturi: `http://www.wikidata.org/entity/${e.id}`,
        repository: 'wikidata', url: `//www.wikidata.org/wiki/${e.id}`,
        display: { label: { value: e.etiqueta, language: idioma } },
        label: e.etiqueta,
        match,
      };
      if (e.descripcion) {
        hit.display.description = { value: e.descripcion, language: idioma };
        hit.description = e.descripcion;
      }
      if (match.type === 'alias') hit.aliases = [match.text];
      hits.push(hit);
      if (hits.length >= limite) break;
    }
    const r = { searchinfo: { search: p.get('search') || '' }, search: hits, success: 1 };
    if (hits.length >= limite) r['search-continue'] = limite;
    return r;
  }

  entidades(p) {
    const ids = (p.get('ids') || '').split('|').filter((x) => x !== '');
    const entidades = {};
    for (const id of ids) {
      if (!/^Q\d+$/i.test(id)) {
        return { error: { code: 'no-such-entity', info: `Could not find an entity with the ID "${id}".`, id } };
      }
      const e = this.modelo.entidades.get(id.toUpperCase());
      if (!e) { entidades[id] = { id, missing: '' }; continue; }
      const claims = {};
      for (const archivo of lista(e.p18)) {
        (claims.P18 ||= []).push(declaracion(e.id, 'P18', { value: archivo, type: 'string' }, 'commonsMedia'));
      }
      for (const q of lista(e.p175)) {
        (claims.P175 ||= []).push(declaracion(e.id, 'P175',
          { value: { 'entity-type': 'item', 'numeric-id': Number(q.slice(1)), id: q }, type: 'wikibase-entityid' },
          'wikibase-item'));
      }
      for (const g of lista(e.p436)) {
        (claims.P436 ||= []).push(declaracion(e.id, 'P436', { value: g, type: 'string' }, 'external-id'));
      }
      Object.assign(claims, e.claims || {});
      entidades[e.id] = {
        type: 'item', id: e.id,
        labels: { es: { language: 'es', value: e.etiqueta }, en: { language: 'en', value: e.etiqueta } },
        claims,
      };
    }
    return { entities: entidades, success: 1 };
  }

  // ---- Wikimedia Commons ----

  commons(url) {
    if (url.pathname.startsWith('/wiki/')) return html(200, decodeURIComponent(url.pathname.slice(6)));
    if (url.pathname !== '/w/api.php') return html(404, 'Not Found');
    const p = url.searchParams;
    if (p.get('format') !== 'json') return texto(200, '<?xml version="1.0"?><api/>', 'text/xml; charset=utf-8');
    if (p.get('action') !== 'query' || p.get('prop') !== 'imageinfo') {
      return json(200, { error: { code: 'badvalue', info: 'Unsupported query in the fake.' } });
    }
    const pedido = p.get('titles') || '';
    const titulo = `File:${this.modelo.tituloArchivo(pedido.replace(/^(File|Archivo|Image):/i, ''))}`;
    const consulta = {};
    if (titulo !== pedido) consulta.normalized = [{ from: pedido, to: titulo }];
    const a = this.modelo.archivos.get(titulo.slice(5));
    if (!a) {
      consulta.pages = { '-1': { ns: 6, title: titulo, missing: '', known: '', imagerepository: '' } };
      return json(200, { batchcomplete: '', query: consulta });
    }
    const { carpeta, nombre } = this.modelo.rutaArchivo(a.nombre);
    const base = `https://${COMMONS_ARCHIVOS}/wikipedia/commons`;
    const info = {
      url: `${base}/${carpeta}/${encodeURIComponent(nombre)}`,
      descriptionurl: `https://${COMMONS}/wiki/File:${encodeURIComponent(nombre)}`,
      descriptionshorturl: `https://${COMMONS}/w/index.php?curid=${a.pagina || 1000}`,
      extmetadata: {},
    };
    if (!a.sinMiniatura) {
      Object.assign(info, { thumburl: `${base}/thumb/${carpeta}/${encodeURIComponent(nombre)}/600px-${encodeURIComponent(nombre)}`,
        thumbwidth: 600, thumbheight: 600 });
    }
    const meta = (valor) => ({ value: valor, source: 'commons-desc-page' });
    if (a.licencia !== undefined) info.extmetadata.LicenseShortName = meta(a.licencia);
    if (a.autor !== undefined) info.extmetadata.Artist = meta(a.autor);
    if (a.licenciaUrl !== undefined) info.extmetadata.LicenseUrl = meta(a.licenciaUrl);
    const id = String(a.pagina || 1000 + [...this.modelo.archivos.keys()].indexOf(titulo.slice(5)));
    consulta.pages = { [id]: { pageid: Number(id), ns: 6, title: titulo, imagerepository: 'local', imageinfo: [info] } };
    return json(200, { batchcomplete: '', query: consulta });
  }

  archivoCommons(url) {
    const a = this.modelo.archivoDeRuta(url.pathname);
    if (!a) return html(404, 'Not Found');
    return binario(200, TIPOS[a.formato], imagen(a.formato, a.nombre), { 'Cache-Control': 'public, max-age=31536000' });
  }

  // ---- MusicBrainz ----

  musicbrainz(req, url) {
    if (!req.headers['user-agent']) {
      return json(403, { error: 'Your requests are being blocked: send a meaningful User-Agent.' });
    }
    if (url.pathname.startsWith('/release-group/')) return html(200, url.pathname);
    if (url.pathname !== '/ws/2/release-group/' && url.pathname !== '/ws/2/release-group') {
      return json(404, { error: 'Not Found', help: 'For usage, please see: https://musicbrainz.org/development/mmd' });
    }
    const p = url.searchParams;
    let terminos;
    try {
      terminos = consultaLeer(p.get('query') || '');
    } catch (e) {
      return json(400, { error: `Invalid query: ${e.message}` });
    }
    const limite = Math.min(Number(p.get('limit') || 25), 100);
    const todos = [...this.modelo.grupos.values()].filter((g) => terminos.every((t) => cumple(g, t) !== t.negar));
    const grupos = todos.slice(0, limite).map((g) => {
      const r = {
        id: g.id, 'type-id': uuid(`tipo:${g.tipo}`), score: 100, 'primary-type-id': uuid(`tipo:${g.tipo}`), count: 1,
        title: g.titulo, 'first-release-date': g.fecha || '', 'primary-type': g.tipo,
        'artist-credit': creditos(g),
        releases: [{ id: this.modelo.imagenGrupo(g).liberacion, 'status-id': uuid('Official'), title: g.titulo, status: 'Official' }],
      };
      if ((g.secundarios || []).length > 0) {
        r['secondary-types'] = g.secundarios;
        r['secondary-type-ids'] = g.secundarios.map((s) => uuid(`tipo:${s}`));
      }
      return r;
    });
    if (p.get('fmt') !== 'json') return texto(200, '<?xml version="1.0"?><metadata/>', 'application/xml; charset=utf-8');
    return json(200, { created: new Date().toISOString(), count: todos.length, offset: 0, 'release-groups': grupos });
  }

  // ---- Cover Art Archive and the Internet Archive ----

  coverArtArchive(url) {
    const m = /^\/release-group\/([^/]+)\/front(-250|-500|-1200)?$/.exec(url.pathname);
    if (!m) return html(404, 'Not Found');
    if (!MBID.test(m[1])) return texto(400, `${m[1]} is not a valid MBID`);
    const g = this.modelo.grupos.get(m[1].toLowerCase());
    if (!g || !g.portada) return texto(404, `No cover art found for release group ${m[1]}`);
    const { liberacion, imagen: id } = this.modelo.imagenGrupo(g);
    const tam = m[2] ? `_thumb${m[2].slice(1)}` : '';
    return redirigir(307, `https://${INTERNET_ARCHIVE}/download/mbid-${liberacion}/mbid-${liberacion}-${id}${tam}.${g.formato === 'jpg' ? 'jpg' : g.formato}`);
  }

  internetArchive(url) {
    const m = /^\/download\/(mbid-[0-9a-f-]+)\/([^/]+)$/.exec(url.pathname);
    if (!m) return html(404, 'Not Found');
    return redirigir(302, `https://${ALMACEN_ARCHIVE}/7/items/${m[1]}/${m[2]}`);
  }

  almacen(url) {
    const m = /^\/7\/items\/mbid-([0-9a-f-]+)\/[^/]+$/.exec(url.pathname);
    const g = m && this.modelo.grupoDeLiberacion(m[1]);
    if (!g) return html(404, 'Not Found');
    return binario(200, TIPOS[g.formato], imagen(g.formato, g.id));
  }
}
