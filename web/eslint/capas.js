// The page's layering, checked on every relative import of src/:
//   shell  <  tipos  <  comun  <  puente  <  features (any other folder)  <  app, main.tsx
// A file imports only its own layer or the ones below. Features may use each other as long
// as no two folders (and no two files) end up importing each other, directly or round about.
// pruebas/ and *.test.* files sit above everything; production code never imports them.
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';

const CAPAS = [['shell'], ['tipos'], ['comun'], ['puente'], null, ['app', 'main.tsx']];
const RANGO_FUNCIONES = CAPAS.indexOf(null);
const PRUEBAS = 'pruebas';
const EXTENSIONES = ['.ts', '.tsx', '/index.ts', '/index.tsx'];

function rango(carpeta) {
  const i = CAPAS.findIndex((c) => c && c.includes(carpeta));
  return i < 0 ? RANGO_FUNCIONES : i;
}

function nombreCapa(carpeta) {
  const r = rango(carpeta);
  return r === RANGO_FUNCIONES ? 'funciones' : CAPAS[r].join('/');
}

const esPrueba = (relativo) => /\.test\.tsx?$/.test(relativo) || relativo.split('/')[0] === PRUEBAS;

// First segment below src/: the folder, or the file name for files at the root.
const carpetaDe = (relativo) => relativo.split('/')[0];

function resolver(desde, especificador) {
  const base = path.resolve(path.dirname(desde), especificador);
  for (const ext of ['', ...EXTENSIONES]) {
    const c = base + ext;
    if (fs.existsSync(c) && fs.statSync(c).isFile()) return c;
  }
  return null;
}

function archivosDe(dir) {
  const salida = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) salida.push(...archivosDe(p));
    else if (/\.tsx?$/.test(e.name)) salida.push(p);
  }
  return salida;
}

// The production import graph of src/, by file and by folder. Built once per lint run.
const grafos = new Map();
function grafoDe(src) {
  if (grafos.has(src)) return grafos.get(src);
  const archivos = new Map();
  const carpetas = new Map();
  for (const archivo of archivosDe(src)) {
    const relativo = path.relative(src, archivo).split(path.sep).join('/');
    if (esPrueba(relativo)) continue;
    const destinos = new Set();
    for (const ref of ts.preProcessFile(fs.readFileSync(archivo, 'utf8'), true, true).importedFiles) {
      if (!ref.fileName.startsWith('.')) continue;
      const destino = resolver(archivo, ref.fileName);
      if (!destino) continue;
      destinos.add(destino);
      const a = carpetaDe(relativo);
      const b = carpetaDe(path.relative(src, destino).split(path.sep).join('/'));
      if (a !== b) {
        if (!carpetas.has(a)) carpetas.set(a, new Set());
        carpetas.get(a).add(b);
      }
    }
    archivos.set(archivo, destinos);
  }
  const grafo = { archivos, carpetas };
  grafos.set(src, grafo);
  return grafo;
}

// A path from `desde` to `hasta` in the graph, or null.
function camino(grafo, desde, hasta) {
  const previo = new Map([[desde, null]]);
  const cola = [desde];
  while (cola.length) {
    const x = cola.shift();
    if (x === hasta) {
      const pasos = [];
      for (let p = x; p !== null; p = previo.get(p)) pasos.unshift(p);
      return pasos;
    }
    for (const y of grafo.get(x) ?? []) {
      if (!previo.has(y)) {
        previo.set(y, x);
        cola.push(y);
      }
    }
  }
  return null;
}

const direccion = {
  meta: {
    type: 'problem',
    docs: { description: 'Imports follow the page layers and form no cycle between folders or files.' },
    schema: [],
    messages: {
      subida: '{{origen}} (capa {{capaOrigen}}) no puede importar {{destino}} (capa {{capaDestino}}): las capas solo miran hacia abajo.',
      pruebas: 'El código de producción no importa pruebas/.',
      cicloCarpetas: 'Ciclo entre carpetas: {{camino}}.',
      cicloArchivos: 'Ciclo entre archivos: {{camino}}.',
    },
  },
  create(context) {
    const archivo = context.filename;
    const src = buscarSrc(archivo);
    if (!src) return {};
    const relativo = path.relative(src, archivo).split(path.sep).join('/');
    const prueba = esPrueba(relativo);
    const origen = carpetaDe(relativo);

    function revisar(nodo, especificador) {
      if (typeof especificador !== 'string' || !especificador.startsWith('.')) return;
      const destinoArchivo = resolver(archivo, especificador);
      if (!destinoArchivo) return;
      const destinoRel = path.relative(src, destinoArchivo).split(path.sep).join('/');
      if (destinoRel.startsWith('..')) return;
      const destino = carpetaDe(destinoRel);
      if (prueba) return;
      if (destino === PRUEBAS || esPrueba(destinoRel)) {
        context.report({ node: nodo, messageId: 'pruebas' });
        return;
      }
      if (rango(destino) > rango(origen)) {
        context.report({
          node: nodo,
          messageId: 'subida',
          data: { origen, capaOrigen: nombreCapa(origen), destino, capaDestino: nombreCapa(destino) },
        });
        return;
      }
      const grafo = grafoDe(src);
      if (destino !== origen) {
        const vuelta = camino(grafo.carpetas, destino, origen);
        if (vuelta) context.report({ node: nodo, messageId: 'cicloCarpetas', data: { camino: [origen, ...vuelta].join(' → ') } });
        return;
      }
      const vuelta = camino(grafo.archivos, destinoArchivo, archivo);
      if (vuelta) {
        const nombres = [archivo, ...vuelta].map((p) => path.relative(src, p).split(path.sep).join('/'));
        context.report({ node: nodo, messageId: 'cicloArchivos', data: { camino: nombres.join(' → ') } });
      }
    }

    const conFuente = (nodo) => revisar(nodo.source, nodo.source?.value);
    return {
      ImportDeclaration: conFuente,
      ExportNamedDeclaration: (nodo) => nodo.source && conFuente(nodo),
      ExportAllDeclaration: conFuente,
      ImportExpression: (nodo) => revisar(nodo.source, nodo.source.type === 'Literal' ? nodo.source.value : null),
    };
  },
};

// The nearest enclosing src/ folder of a file.
function buscarSrc(archivo) {
  let dir = path.dirname(archivo);
  while (dir !== path.dirname(dir)) {
    if (path.basename(dir) === 'src') return dir;
    dir = path.dirname(dir);
  }
  return null;
}

export default { rules: { direccion } };
