// What the cover fake knows: Wikidata entities, Commons files and MusicBrainz release groups
// (with or without a front image in the Cover Art Archive). `POST /sembrar` adds or replaces
// them; `POST /reiniciar` goes back to the small world below.
import crypto from 'node:crypto';
import { formatoDeNombre } from './imagenes.mjs';

const ESTADO_INICIAL = {
  entidades: [
    { id: 'Q5001', etiqueta: 'Ana Lucía', descripcion: 'cantante mexicana', p18: 'Ana Lucía en vivo.jpg' },
    { id: 'Q5002', etiqueta: 'Mar y sol', descripcion: 'álbum de Ana Lucía', p175: 'Q5001',
      p436: '6b3c1a52-2f0e-4f7a-9d51-0a1b2c3d4e01' },
    { id: 'Q5003', etiqueta: 'Los Relámpagos', descripcion: 'grupo musical de cumbia' },
  ],
  archivos: [
    { nombre: 'Ana Lucía en vivo.jpg', licencia: 'CC BY-SA 4.0',
      autor: '<a href="//commons.wikimedia.org/wiki/User:Fotógrafo_Uno" title="User:Fotógrafo Uno">Fotógrafo Uno</a>',
      licenciaUrl: 'https://creativecommons.org/licenses/by-sa/4.0' },
  ],
  grupos: [
    { id: '6b3c1a52-2f0e-4f7a-9d51-0a1b2c3d4e01', titulo: 'Mar y sol', fecha: '2004-03-10', artista: 'Ana Lucía' },
    { id: '0f1e2d3c-4b5a-4697-8877-665544332211', titulo: 'Cumbia del monte', fecha: '1998-05-01', artista: 'Los Relámpagos' },
    { id: '1a2b3c4d-5e6f-4071-8293-a4b5c6d7e8f9', titulo: 'En vivo en la plaza', fecha: '2001', artista: 'Los Relámpagos',
      secundarios: ['Live'] },
    { id: '2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901', titulo: 'Noches de baile', fecha: '2003', artista: 'Los Relámpagos',
      portada: false },
  ],
};

// Lower case without accents: how the fake's searches compare names.
export function plano(texto) {
  return String(texto).normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().trim();
}

function numero(texto) {
  return parseInt(crypto.createHash('md5').update(texto).digest('hex').slice(0, 8), 16);
}

export class Modelo {
  constructor() {
    this.reiniciar();
  }

  reiniciar() {
    this.entidades = new Map();
    this.archivos = new Map();
    this.grupos = new Map();
    this.sembrar(structuredClone(ESTADO_INICIAL));
  }

  // {entidades, archivos, grupos}: each replaces what had its id (or file name).
  sembrar({ entidades = [], archivos = [], grupos = [] }) {
    for (const e of entidades) {
      if (!/^Q\d+$/.test(e.id || '')) throw new Error(`entidad sin id válido: ${JSON.stringify(e)}`);
      this.entidades.set(e.id, { alias: [], descripcion: '', ...e });
    }
    for (const a of archivos) {
      if (typeof a.nombre !== 'string' || a.nombre === '') throw new Error('un archivo necesita nombre');
      this.archivos.set(this.tituloArchivo(a.nombre), { formato: formatoDeNombre(a.nombre), ...a });
    }
    for (const g of grupos) {
      if (typeof g.id !== 'string') throw new Error('un grupo necesita id');
      this.grupos.set(g.id.toLowerCase(), { tipo: 'Album', secundarios: [], portada: true, formato: 'jpg', ...g });
    }
  }

  estado() {
    return {
      entidades: [...this.entidades.values()],
      archivos: [...this.archivos.values()],
      grupos: [...this.grupos.values()],
    };
  }

  // Commons' own form of a file name: underscores as spaces, the first letter in capitals.
  tituloArchivo(nombre) {
    const t = nombre.replace(/_/g, ' ').trim();
    return t.charAt(0).toUpperCase() + t.slice(1);
  }

  // Where Commons keeps a file: /a/ab/ from the MD5 of its name with underscores.
  rutaArchivo(nombre) {
    const n = nombre.replace(/ /g, '_');
    const md5 = crypto.createHash('md5').update(n).digest('hex');
    return { carpeta: `${md5[0]}/${md5.slice(0, 2)}`, nombre: n };
  }

  archivoDeRuta(ruta) {
    for (const a of this.archivos.values()) {
      const { carpeta, nombre } = this.rutaArchivo(a.nombre);
      const codificado = encodeURIComponent(nombre);
      if (ruta === `/wikipedia/commons/${carpeta}/${codificado}`
        || ruta === `/wikipedia/commons/thumb/${carpeta}/${codificado}/600px-${codificado}`) return a;
    }
    return null;
  }

  // The release and image ids the archive files a group's front image under.
  imagenGrupo(g) {
    const liberacion = `${g.id.slice(0, 24)}${numero(g.id).toString(16).padStart(12, '0').slice(-12)}`;
    return { liberacion, imagen: numero(`${g.id}:imagen`) };
  }

  grupoDeLiberacion(liberacion) {
    for (const g of this.grupos.values()) if (this.imagenGrupo(g).liberacion === liberacion) return g;
    return null;
  }
}
