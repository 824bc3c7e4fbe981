// The account fake's control port: reset, seed, state, client orders, bans, clock, calls;
// rules, the log and the rest are comun/control.mjs.
import fs from 'node:fs';
import { fechaTexto } from './modelo.mjs';
import { controlAtender } from '../comun/control.mjs';
import { Rechazo } from '../comun/validar.mjs';
import { json } from '../comun/respuestas.mjs';

export class Control {
  constructor({ modelo, escenarios, registro, videollamadas, almacen, parar }) {
    Object.assign(this, { modelo, escenarios, registro, videollamadas, almacen, parar });
  }

  atender(req, url, cuerpo) {
    return controlAtender(req, url, cuerpo, this, (clave, datos, u) => this.propias(clave, datos, u));
  }

  async propias(clave, datos, url) {
    const m = this.modelo;
    switch (clave) {
      case 'POST /reiniciar':
        m.reiniciar();
        this.escenarios.reiniciar();
        this.registro.vaciar();
        this.videollamadas.reiniciar();
        return json(200, this.estado());
      case 'POST /sembrar': this.sembrar(datos); return json(200, this.estado());
      case 'GET /estado': return json(200, this.estado());
      case 'GET /catalogo': return json(200, m.catalogo.map((p) => this.pistaControl(p)));
      case 'POST /pedidos': return json(200, this.pedido(datos));
      case 'POST /comandos': return json(200, this.comando(datos));
      case 'POST /banear': return json(200, this.banear(datos, true));
      case 'POST /desbanear': return json(200, this.banear(datos, false));
      case 'POST /reloj': return json(200, this.reloj(datos));
      case 'POST /navegador': {
        if (!m.cuentas.has(datos.usuario)) throw new Rechazo(400, 'no existe esa cuenta');
        m.navegador = datos.usuario;
        return json(200, { ok: true });
      }
      case 'GET /medio': {
        const p = m.pistaDeRuta(url.searchParams.get('ruta') || '');
        if (!p) throw new Rechazo(404, 'no existe esa pista');
        const archivo = await this.almacen.archivo(p);
        return json(200, { archivo, tamano: fs.statSync(archivo).size, tipo: p.tipoContenido });
      }
      case 'GET /senal': return json(200, { llamadas: this.videollamadas.resumen(), mensajes: this.videollamadas.mensajes });
      case 'POST /senal/cortar': return json(200, { cerradas: this.videollamadas.cortar(datos) });
      default: return null;
    }
  }

  sembrar(d) {
    const m = this.modelo;
    if (d.cuentas !== undefined) {
      if (!Array.isArray(d.cuentas)) throw new Rechazo(400, 'cuentas es una lista');
      for (const c of d.cuentas) m.cuentaGuardar(c);
    }
    if (d.catalogo !== undefined) m.catalogoSembrar(d.catalogo);
    if (d.folios !== undefined) for (const f of d.folios) m.folioGuardar(f);
    if (d.tarifas !== undefined) Object.assign(m.tarifas, d.tarifas);
    if (d.anuncios !== undefined) {
      m.anuncios = { cada: d.anuncios.cada ?? 0, anuncios: d.anuncios.anuncios ?? [] };
    }
    if (d.pedidos !== undefined) for (const p of d.pedidos) this.pedido(p);
    if (d.historial !== undefined) {
      for (const h of d.historial) {
        const c = this.cuenta(h.usuario);
        const t = h.fecha === undefined ? m.ahora() : Date.parse(h.fecha.replace(' ', 'T') + (h.fecha.endsWith('Z') ? '' : 'Z'));
        if (Number.isNaN(t)) throw new Rechazo(400, `fecha inválida: ${h.fecha}`);
        if (h.cantidad !== undefined) c.cargas.push({ cantidad: h.cantidad, origen: 'sembrado', t });
        else c.reproducciones.push({ pista: h.pista, t });
      }
    }
    if (d.bloqueadas !== undefined) {
      for (const b of d.bloqueadas) this.cuenta(b.usuario).bloqueadas.push({ id: m.siguienteBloqueo++, title: b.title });
    }
    if (d.videollamadas !== undefined) {
      const max = d.videollamadas.max;
      if (!Number.isInteger(max) || max < 2) throw new Rechazo(400, 'videollamadas.max es un entero >= 2');
      m.vcMaximo = max;
    }
    if (d.favoritos !== undefined) {
      for (const f of d.favoritos) this.cuenta(f.usuario).favoritos.push(f.path);
    }
  }

  cuenta(usuario) {
    const c = this.modelo.cuentas.get(usuario === undefined ? 'bar' : usuario);
    if (!c) throw new Rechazo(400, `no existe la cuenta ${usuario}`);
    return c;
  }

  // A guest's request, as the phone ordering page would file it.
  pedido(d) {
    const m = this.modelo;
    const c = this.cuenta(d.usuario);
    let pista = null;
    if (d.indice !== undefined) pista = m.catalogo[d.indice - 1] || null;
    else if (d.ruta !== undefined) pista = m.pistaDeRuta(d.ruta);
    const ruta = d.ruta !== undefined ? d.ruta : pista ? pista.path : null;
    if (ruta === null) throw new Rechazo(400, 'un pedido necesita ruta o indice');
    const p = {
      id: m.siguientePedido++,
      usuario: c.usuario,
      ruta,
      titulo: d.titulo !== undefined ? d.titulo : pista ? pista.title : '',
      artista: d.artista !== undefined ? d.artista : pista ? pista.artist : '',
      prioridad: Boolean(d.prioridad),
      sin_cobro: Boolean(d.sin_cobro),
      estado: 'pendiente',
      informes: [],
    };
    m.pedidos.push(p);
    return p;
  }

  comando(d) {
    const m = this.modelo;
    if (typeof d.comando !== 'string') throw new Rechazo(400, 'comando es texto');
    const entrada = { comando: d.comando, comandoId: m.comandoId() };
    if (d.sesion !== undefined) {
      const s = m.sesiones.get(d.sesion);
      if (!s) throw new Rechazo(400, 'no existe esa sesión');
      s.comandos.push(entrada);
    } else {
      this.cuenta(d.usuario).comandos.push(entrada);
    }
    return entrada;
  }

  banear(d, banear) {
    const m = this.modelo;
    let equipo = d.equipo_id;
    if (equipo === undefined && d.sesion !== undefined) {
      const s = m.sesiones.get(d.sesion);
      if (!s) throw new Rechazo(400, 'no existe esa sesión');
      equipo = s.equipo_id;
    }
    if (typeof equipo !== 'string' || equipo === '') throw new Rechazo(400, 'falta equipo_id o sesion');
    if (banear) m.baneos.set(equipo, typeof d.motivo === 'string' ? d.motivo : 'Equipo bloqueado por el administrador del servidor.');
    else m.baneos.delete(equipo);
    return { ok: true, baneos: Object.fromEntries(m.baneos) };
  }

  reloj(d) {
    const m = this.modelo;
    if (d.ahora === null) m.relojFijo = null;
    else if (d.ahora !== undefined) {
      const t = typeof d.ahora === 'number' ? d.ahora : Date.parse(d.ahora);
      if (Number.isNaN(t)) throw new Rechazo(400, 'ahora es milisegundos o una fecha ISO');
      m.relojFijo = t;
    }
    if (d.avanzar_ms !== undefined) {
      if (m.relojFijo !== null) m.relojFijo += d.avanzar_ms; else m.desfase += d.avanzar_ms;
    }
    return { ahora: m.ahora(), fecha: fechaTexto(m.ahora()) };
  }

  pistaControl(p) {
    return {
      indice: p.indice, title: p.title, artist: p.artist, album: p.album, duration: p.duration, path: p.path,
      type: p.type, genero: p.genero, f: p.f, tipoContenido: p.tipoContenido,
    };
  }

  estado() {
    const m = this.modelo;
    return {
      puertos: m.puertos,
      ahora: fechaTexto(m.ahora()),
      cuentas: [...m.cuentas.values()].map((c) => ({
        usuario: c.usuario, clave: c.clave, nombre: c.nombre, rol: c.rol, creditos: c.creditos, monedas: c.monedas,
        tokens: m.tokensDe(c), perfil: m.perfil(c), favoritos: c.favoritos, bloqueadas: c.bloqueadas,
        monedasPorCanal: c.monedasPorCanal,
        cargas: c.cargas.map((x) => ({ cantidad: x.cantidad, origen: x.origen, fecha: fechaTexto(x.t) })),
        reproducciones: c.reproducciones.map((x) => ({ pista: x.pista, fecha: fechaTexto(x.t) })),
        comandosPendientes: c.comandos,
        anuncio: c.anuncio, anuncioActivo: c.anuncioActivo, mantenimiento: c.mantenimiento, umbralBajo: c.umbralBajo,
      })),
      tarifas: m.tarifas,
      folios: [...m.folios.values()],
      anuncios: m.anuncios,
      pedidos: m.pedidos,
      catalogo: { total: m.catalogo.length, videos: m.catalogo.filter((p) => p.type === 'video').length },
      sesiones: [...m.sesiones.values()].map((s) => ({
        id: s.id, usuario: s.usuario, equipo_id: s.equipo_id, nombre: s.nombre, clave: s.clave,
        ultimo_latido: s.ultimo_latido, latidos: s.latidos, registros: s.registros, ultimoCuerpo: s.ultimoCuerpo,
        comandosPendientes: s.comandos, mediaQuery: s.mediaQuery,
      })),
      baneos: Object.fromEntries(m.baneos),
      conexionesSoltadas: this.escenarios.soltadas,
    };
  }
}
