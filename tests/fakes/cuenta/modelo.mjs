// The fake server's state: accounts and their tokens, the catalogue, tariffs, vouchers,
// guests' requests, advertisements, devices with their sessions, and the default seed.
import crypto from 'node:crypto';
import { cuadrosPara, duracionDeCuadros } from './medios.mjs';

export const GENEROS = ['Rock', 'Pop', 'Cumbia', 'Salsa', 'Banda', 'Bolero'];
export const ARTISTAS = ['Los Pinos Azules', 'Ana Lira', 'Grupo Duna', 'Marco Vela',
  'La Sonora Ámbar', 'Tere Campos', 'Niño Ñandú', 'Trío Brisa'];

export function hexAleatorio(bytes) {
  return crypto.randomBytes(bytes).toString('hex');
}

// "2024-05-01 13:04:05" in UTC, as the service words dates.
export function fechaTexto(ms) {
  return new Date(ms).toISOString().slice(0, 19).replace('T', ' ');
}

const DESARROLLADOR = {
  nombre: 'Soporte de pruebas',
  descripcion: 'Servidor de cuentas falso para pruebas',
  telefono: '+52 55 0000 0000',
  whatsapp: '+52 55 0000 0001',
  correo: 'soporte@example.com',
  web: 'https://example.com',
  direccion: 'Calle de las Pruebas 1, Ciudad de México',
};

const CUENTAS_INICIALES = [
  { usuario: 'bar', clave: 'bar123', nombre: 'Bar La Esquina', rol: 'bar', creditos: 100, monedas: true, token: 'token-bar' },
  { usuario: 'admin', clave: 'admin123', nombre: 'Administración', rol: 'admin', creditos: 1000, monedas: true, token: 'token-admin' },
  { usuario: 'empleado', clave: 'empleado123', nombre: 'Caja del bar', rol: 'empleado', creditos: 5, monedas: false, token: 'token-empleado' },
];

export const TARIFAS_INICIALES = {
  costoCredito: 1, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN',
};

export class Modelo {
  constructor() {
    this.puertos = { http: 0, https: 0, control: 0 };
    this.reiniciar();
  }

  reiniciar() {
    this.desfase = 0;
    this.relojFijo = null;
    this.cuentas = new Map();
    this.tokens = new Map();
    this.solicitudes = new Map();
    this.folios = new Map();
    this.tarifas = { ...TARIFAS_INICIALES };
    this.anuncios = { cada: 0, anuncios: [] };
    this.pedidos = [];
    this.siguientePedido = 1;
    this.siguienteBloqueo = 1;
    this.siguienteComando = 1;
    this.sesiones = new Map();
    this.baneos = new Map();
    this.navegador = 'bar';
    this.vcMaximo = 6;
    this.versionCatalogo = (this.versionCatalogo || 0) + 1;
    for (const c of CUENTAS_INICIALES) this.cuentaGuardar(c);
    this.folioGuardar({ codigo: 'FOLIO-10', creditos: 10 });
    this.folioGuardar({ codigo: 'FOLIO-50', creditos: 50 });
    this.folioGuardar({ codigo: 'FOLIO-USADO', creditos: 10, usado: true });
    this.catalogoSembrar({ n: 12, videos: 1 });
  }

  ahora() {
    return this.relojFijo !== null ? this.relojFijo : Date.now() + this.desfase;
  }

  // Creates or updates an account (upsert by `usuario`); a given token is added to its tokens.
  cuentaGuardar(datos) {
    if (typeof datos.usuario !== 'string' || datos.usuario === '') throw new Error('cada cuenta necesita usuario');
    let c = this.cuentas.get(datos.usuario);
    if (!c) {
      c = {
        usuario: datos.usuario, clave: '', nombre: '', rol: '', creditos: 0, monedas: false, skin: '',
        anuncio: '', anuncioActivo: false, mantenimiento: false, umbralBajo: 10, configApp: null,
        desarrollador: DESARROLLADOR, pedidosCodigo: hexAleatorio(4),
        pedidosUrl: undefined,
        favoritos: [], bloqueadas: [], reproducciones: [], cargas: [], ahora: null,
        comandos: [], monedasPorCanal: { manual: 0, 1: 0, 2: 0 },
        vc: null,
      };
      this.cuentas.set(c.usuario, c);
    }
    const campos = ['clave', 'nombre', 'rol', 'creditos', 'monedas', 'skin', 'mantenimiento', 'umbralBajo',
      'configApp', 'desarrollador'];
    for (const k of campos) if (datos[k] !== undefined) c[k] = datos[k];
    if (datos.mensaje !== undefined) {
      c.anuncio = datos.mensaje === null ? '' : String(datos.mensaje);
      c.anuncioActivo = datos.mensaje !== null && datos.mensaje !== '';
    }
    if (datos.pedidos !== undefined) c.pedidosUrl = datos.pedidos;
    if (datos.token !== undefined) this.tokens.set(datos.token, c.usuario);
    return c;
  }

  tokenNuevo(cuenta) {
    const token = hexAleatorio(24);
    this.tokens.set(token, cuenta.usuario);
    return token;
  }

  cuentaDeToken(token) {
    if (typeof token !== 'string' || token === '') return null;
    const usuario = this.tokens.get(token);
    return usuario ? this.cuentas.get(usuario) || null : null;
  }

  tokensDe(cuenta) {
    return [...this.tokens].filter(([, u]) => u === cuenta.usuario).map(([t]) => t);
  }

  // The profile with its twelve members, in the order the jukebox writes them.
  perfil(c) {
    const mensaje = c.anuncioActivo && c.anuncio.trim() !== '' ? c.anuncio : null;
    const pedidos = c.pedidosUrl !== undefined ? c.pedidosUrl
      : { url: `https://127.0.0.1:${this.puertos.https}/pedir/${c.pedidosCodigo}` };
    return {
      usuario: c.usuario,
      nombre: c.nombre,
      rol: c.rol,
      creditos: c.creditos,
      monedas: c.monedas && this.tarifas.monedasActivas,
      skin: c.skin,
      mensaje,
      mantenimiento: c.mantenimiento,
      umbralBajo: c.umbralBajo,
      configApp: c.configApp,
      desarrollador: c.desarrollador,
      pedidos,
    };
  }

  folioGuardar({ codigo, creditos, usado = false }) {
    if (typeof codigo !== 'string' || !Number.isInteger(creditos)) throw new Error('un folio es {codigo, creditos}');
    this.folios.set(codigo, { codigo, creditos, usado, usadoPor: usado ? '(sembrado)' : null });
  }

  // Generates `n` tracks (the last `videos` of them videos); their files are made on first use.
  catalogoSembrar({ n = 12, videos = 0, segundos = null, portadas = true } = {}) {
    if (!Number.isInteger(n) || n < 0 || n > 200000) throw new Error('n debe ser un entero de 0 a 200000');
    if (!Number.isInteger(videos) || videos < 0 || videos > n) throw new Error('videos debe ser un entero de 0 a n');
    this.versionCatalogo += 1;
    const ancho = Math.max(3, String(n).length);
    this.catalogo = [];
    this.porRuta = new Map();
    this.porArchivo = new Map();
    for (let i = 1; i <= n; i++) {
      const video = i > n - videos;
      const genero = GENEROS[(i - 1) % GENEROS.length];
      const artista = ARTISTAS[(i - 1) % ARTISTAS.length];
      const numero = String(i).padStart(ancho, '0');
      const titulo = video ? `Video ${numero}` : `Canción ${numero}`;
      const seg = segundos !== null ? segundos : 2 + ((i - 1) % 4);
      const cuadros = cuadrosPara(seg);
      const f = `musica/${genero}/${artista}/${numero} - ${titulo}.${video ? 'mp4' : 'mp3'}`;
      const pista = {
        indice: i,
        version: this.versionCatalogo,
        title: titulo,
        artist: artista,
        album: `${artista} en vivo`,
        duration: video ? seg : duracionDeCuadros(cuadros),
        path: `/player/media?f=${encodeURIComponent(f)}`,
        portada: portadas && i % 3 === 0,
        type: video ? 'video' : 'audio',
        source: 'biblioteca',
        genero,
        f,
        segundos: seg,
        cuadros,
        tipoContenido: video ? 'video/mp4' : 'audio/mpeg',
        archivo: null,
      };
      this.catalogo.push(pista);
      this.porRuta.set(pista.path, pista);
      this.porArchivo.set(f, pista);
    }
  }

  // A track by the path the jukebox holds ("&dl=1" and added query members ignored).
  pistaDeRuta(ruta) {
    if (typeof ruta !== 'string') return null;
    const directa = this.porRuta.get(ruta);
    if (directa) return directa;
    const i = ruta.indexOf('?');
    if (i < 0 || !ruta.startsWith('/player/media')) return null;
    const f = new URLSearchParams(ruta.slice(i + 1)).get('f');
    return f === null ? null : this.porArchivo.get(f) || null;
  }

  pistaServidor(p, base) {
    return {
      title: p.title,
      artist: p.artist,
      album: p.album,
      duration: p.duration,
      path: p.path,
      cover: p.portada ? `${base}/portadas/${p.indice}.png` : null,
      type: p.type,
      source: p.source,
    };
  }

  comandoId() {
    return `cmd-${this.siguienteComando++}`;
  }

  // A device is banned by its device id; a session of a banned device counts as banned.
  baneoDe({ equipoId, sesion }) {
    if (equipoId && this.baneos.has(equipoId)) return this.baneos.get(equipoId);
    const s = sesion ? this.sesiones.get(sesion) : null;
    if (s && this.baneos.has(s.equipo_id)) return this.baneos.get(s.equipo_id);
    return null;
  }
}
