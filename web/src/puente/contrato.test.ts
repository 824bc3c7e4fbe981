import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { shellFalso } from '../pruebas/shellFalso';
import { pistaDePrueba } from '../pruebas/pistas';
import type { Ajustes } from '../tipos/ajustes';
import type { Tarifas } from '../tipos/tarifas';
import * as actualizaciones from './actualizaciones';
import * as ajustes from './ajustes';
import * as catalogo from './catalogo';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { CODIGOS } from './codigos';
import * as cobro from './cobro';
import * as cuenta from './cuenta';
import * as equipo from './equipo';
import * as panel from './panel';
import * as portadas from './portadas';
import * as sistema from './sistema';
import * as stream from './stream';

// Every page wrapper against the back end's command table, which the build writes to
// <build>/comandos.json (src/app/comandos_volcar.cpp; `make test` says where with
// RUK_TABLA_COMANDOS). Each wrapper is called once with every argument it can send; the call
// that reaches the bridge must name a command of the table, send only keys the command reads
// from the page, each of its kind, and every key the command requires.

interface Argumento {
  clave: string;
  tipo: string;
  opcional: boolean;
}
interface Comando {
  nombre: string;
  argumentos: Argumento[];
  // The codes of the failures the page acts on that the command answers.
  codigos: string[];
}

// Kinds the program fills in itself; a page that sends one is not heard.
const DEL_PROGRAMA = new Set(['estado', 'estado_actualizador', 'ventana', 'manejador']);

// Tests run from web/; the build folder is beside it unless `make` says otherwise.
const RUTA_TABLA = process.env.RUK_TABLA_COMANDOS ?? path.resolve(process.cwd(), '..', 'build', 'comandos.json');

function tablaLeer(): Map<string, Comando> {
  if (!existsSync(RUTA_TABLA)) throw new Error(`falta la tabla de comandos ${RUTA_TABLA}: corre make build`);
  const tabla = JSON.parse(readFileSync(RUTA_TABLA, 'utf8')) as Comando[];
  return new Map(tabla.map((c) => [c.nombre, c]));
}

function deSuTipo(tipo: string, v: unknown): boolean {
  switch (tipo) {
    case 'texto':
      return typeof v === 'string';
    case 'booleano':
      return typeof v === 'boolean';
    case 'entero':
      return Number.isSafeInteger(v);
    case 'byte':
      return Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 255;
    case 'textos':
      return Array.isArray(v) && v.every((t) => typeof t === 'string');
    case 'canal':
      return typeof v === 'string' && /^__CHANNEL__:\d+$/.test(v);
    case 'registro':
      return typeof v === 'object' && v !== null && !Array.isArray(v);
    case 'json':
      return true;
    default:
      return false;
  }
}

// The arguments a command reads from the page.
const dePagina = (c: Comando | undefined) => (c ? c.argumentos.filter((a) => !DEL_PROGRAMA.has(a.tipo)) : []);

// What is wrong with one call the page made, against the table.
function faltasDeLlamada(tabla: Map<string, Comando>, cmd: string, args: Record<string, unknown>): string[] {
  const c = tabla.get(cmd);
  if (!c) return [`el comando ${cmd} no está en la tabla`];
  const faltas: string[] = [];
  const lee = dePagina(c);
  for (const [clave, valor] of Object.entries(args)) {
    const a = lee.find((x) => x.clave === clave);
    if (!a) faltas.push(`${cmd} no lee la clave ${clave}`);
    else if (!(valor === null && a.opcional) && !deSuTipo(a.tipo, valor))
      faltas.push(`${cmd}: ${clave} no es de tipo ${a.tipo} (${JSON.stringify(valor)})`);
  }
  for (const a of lee) if (!a.opcional && !(a.clave in args)) faltas.push(`${cmd} requiere la clave ${a.clave}`);
  return faltas;
}

// Each code the page acts on, against the command that should answer it: a code the program
// does not give (or gives under another command) would never be seen, and the page would act on
// nothing.
function faltasDeCodigos(tabla: Map<string, Comando>, codigos: Record<string, Record<string, string>>): string[] {
  const faltas: string[] = [];
  for (const [cmd, deCmd] of Object.entries(codigos))
    for (const codigo of Object.values(deCmd))
      if (!tabla.get(cmd)?.codigos.includes(codigo)) faltas.push(`${cmd} no contesta el código ${codigo}`);
  return faltas;
}

// The codes the page takes from any command: every row of the table must answer them.
function faltasDeComunes(tabla: Map<string, Comando>, comunes: Record<string, string>): string[] {
  return [...tabla.values()].flatMap((c) =>
    Object.values(comunes)
      .filter((codigo) => !c.codigos.includes(codigo))
      .map((codigo) => `${c.nombre} no contesta el código ${codigo}`),
  );
}

const alProgreso = () => {};
type Envoltura = (...args: never[]) => unknown;

// Each wrapper with every argument it can send. A wrapper without parameters whose command
// reads nothing from the page needs no case: it is called as it is.
const CASOS: [Envoltura, ...unknown[]][] = [
  [ajustes.ajustesGuardar, { volumen: 0.5 } as Partial<Ajustes>],
  [ajustes.publicidadImportar, ['/fotos/a.png']],
  [ajustes.fondoImportar, '/fotos/f.jpg'],
  [catalogo.catalogoLocal, true, alProgreso],
  [stream.streamRemoto, '/player/media?f=1'],
  [stream.descargarPista, '/player/media?f=1', 'T', 'A', 'G'],
  [stream.descargasBorrar, ['/player/media?f=1']],
  [stream.pistaExportar, pistaDePrueba(1), '/copias/t.mp3', alProgreso],
  [cuenta.ondalEntrar, 'bar', 'clave'],
  [cuenta.ondalProbar, 'https://servidor', 'token'],
  [cuenta.ondalCatalogo, alProgreso],
  [cuenta.vcApi, 'POST', '/llamadas', { titulo: 'x' }],
  [cobro.ondalCredito, '/player/media?f=1', 'solicitud'],
  [cobro.ondalReiniciarCreditos, 'solicitud'],
  [cobro.ondalFolio, 'ABC'],
  [cobro.ondalMonedaTeclado, 2, 'solicitud'],
  [cobro.teclasTexto, true],
  [cobro.monedaGuardar, 2],
  [cobro.monedaGuardadaAtendida, 'solicitud'],
  [cobro.ondalGuardarTarifas, { costoCredito: 1 } as Partial<Tarifas>],
  [cobro.ondalColaEstado, 7, 'reproduciendo'],
  [equipo.equipoLatido, { reproducciones: 1 }, { latitud: 19.4, longitud: -99.1 }],
  [panel.ondalHistorial, '30', 'fecha'],
  [panel.ondalBloquear, 'Título'],
  [panel.ondalDesbloquear, 3],
  [panel.ondalComando, 'volume', 40, 'sesion'],
  [panel.ondalFavorito, '/player/media?f=1'],
  [panel.ondalGuardarControl, { anuncio: 'Hola', anuncioActivo: true, mantenimiento: false, umbralBajo: 3 }],
  [portadas.portadaBuscar, 'Artista', 'Álbum'],
  [portadas.portadaGuardada, 'Artista', 'Álbum'],
  [actualizaciones.versionDescargar, alProgreso],
  [actualizaciones.versionInstalar, true],
  [sistema.wifiOperacion, 'conectar', { ssid: 'Bar', bssid: '00:11:22:33:44:55', clave: 'k' }],
  [sistema.sistemaAccion, 'cerrar'],
  [sistema.reproductorCola, 1, 0, 1, '[]', false],
  [sistema.reproductorGuardar, { indice: -1, tiempo: 0, sonando: false, solicitud: null, cobrada: false, retomadas: 0 }],
  [sistema.permisosOperacion, 'permiso_pedir', 'camara'],
  [sistema.pantallasInalambricas, 'segunda_pantalla_abrir', 'https://tv'],
  [sistema.dispositivoKiosco, true],
];

const CARPETA = path.dirname(fileURLToPath(import.meta.url));
const LLAMAR = path.join(CARPETA, 'llamar');

// Whether a source at `archivo` imports llamar.ts, however the import is written (quotes, lines,
// `import type`, `export … from`, the extension, a path through another folder): each relative
// specifier is resolved against the file's folder and compared with llamar.ts's path.
function importaLlamar(archivo: string, fuente: string): boolean {
  return ts
    .preProcessFile(fuente, true, true)
    .importedFiles.some((r) => r.fileName.startsWith('.') && path.resolve(path.dirname(archivo), r.fileName).replace(/\.ts$/, '') === LLAMAR);
}

// Every wrapper file of this folder, found by itself: one that reaches the back end through
// llamar.ts. A new subsystem's file is checked without a line here.
const FUENTES = import.meta.glob<string>(['./*.ts', '!./*.test.ts'], { query: '?raw', import: 'default', eager: true });
const MODULOS_TODOS = import.meta.glob<Record<string, unknown>>(['./*.ts', '!./*.test.ts'], { eager: true });
const MODULOS = Object.fromEntries(
  Object.entries(MODULOS_TODOS)
    .filter(([ruta]) => importaLlamar(path.join(CARPETA, ruta), FUENTES[ruta]))
    .map(([ruta, m]) => [path.basename(ruta, '.ts'), m]),
);

interface Llamado {
  envoltura: unknown;
  nombre: string;
  sinParametros: boolean;
  conCaso: boolean;
  llamadas: { cmd: string; args: Record<string, unknown> }[];
}

// Every wrapper of puente/, called once (some keep their first answer): with its case, or
// with nothing.
async function llamarCadaEnvoltura(): Promise<Llamado[]> {
  const casos = new Map<unknown, unknown[]>(CASOS.map(([f, ...args]) => [f, args]));
  const llamados: Llamado[] = [];
  for (const [m, exportado] of Object.entries(MODULOS))
    for (const [n, v] of Object.entries(exportado)) {
      if (typeof v !== 'function') continue;
      const envoltura = v as (...a: unknown[]) => unknown;
      const args = casos.get(v);
      shellFalso.reiniciar();
      // The fake answers nothing: only the call as it reaches the bridge matters.
      await Promise.resolve(envoltura(...(args ?? []))).catch(() => {});
      llamados.push({
        envoltura: v,
        nombre: `${m}.${n}`,
        sinParametros: envoltura.length === 0,
        conCaso: args !== undefined,
        llamadas: shellFalso.llamadas.filter((l) => !l.cmd.startsWith('plugin:')),
      });
    }
  return llamados;
}

let llamados: Llamado[];
beforeAll(async () => {
  llamados = await llamarCadaEnvoltura();
});

beforeEach(() => shellFalso.reiniciar());

describe('contrato de las envolturas con la tabla de comandos', () => {
  it('cada envoltura de puente/ tiene su caso aquí, salvo la que no envía nada', () => {
    const tabla = tablaLeer();
    const sinCaso = llamados
      .filter((l) => !l.conCaso && (!l.sinParametros || l.llamadas.some((c) => dePagina(tabla.get(c.cmd)).length > 0)))
      .map((l) => l.nombre);
    expect(sinCaso).toEqual([]);
  });

  it('cada caso es de una envoltura que se revisó', () => {
    const revisadas = new Set(llamados.map((l) => l.envoltura));
    expect(CASOS.filter(([f]) => !revisadas.has(f)).map(([f]) => f.name)).toEqual([]);
  });

  it('cada envoltura nombra un comando de la tabla con sus claves y tipos', () => {
    const tabla = tablaLeer();
    const faltas: string[] = [];
    for (const { nombre, llamadas } of llamados) {
      if (llamadas.length !== 1) faltas.push(`${nombre}: ${llamadas.length} llamadas`);
      for (const l of llamadas) faltas.push(...faltasDeLlamada(tabla, l.cmd, l.args).map((f) => `${nombre}: ${f}`));
    }
    expect(faltas).toEqual([]);
  });

  it('cada código de fallo que la página distingue lo contesta su comando, y los comunes todos', () => {
    expect(faltasDeCodigos(tablaLeer(), CODIGOS)).toEqual([]);
    expect(faltasDeComunes(tablaLeer(), CODIGOS_COMUNES)).toEqual([]);
  });

  it.each<[string, string, boolean]>([
    ['comillas simples', "import { llamar } from './llamar';", true],
    ['comillas dobles y la extensión', 'import { llamar } from "./llamar.ts";', true],
    ['por la carpeta de arriba', "import { llamar } from '../puente/llamar';", true],
    ['en varias líneas', "import {\n  llamar,\n} from\n  './llamar';", true],
    ['sólo un tipo', "import type { Args } from './llamar';", true],
    ['reexportado', "export { llamar as enviar } from './llamar';", true],
    ['otro archivo de nombre parecido', "import { llamar } from './llamarOtro';", false],
    ['un llamar de otra carpeta', "import { llamar } from '../shell/llamar';", false],
    ['en un comentario', "// import { llamar } from './llamar';", false],
  ])('una envoltura se encuentra por lo que importa: %s', (_, fuente, encontrada) => {
    expect(importaLlamar(path.join(CARPETA, 'nuevo.ts'), fuente)).toBe(encontrada);
  });

  it('la revisión ve un comando, una clave, un tipo o un código que la tabla no tiene', () => {
    const tabla = new Map<string, Comando>([
      [
        'ondal_folio',
        {
          nombre: 'ondal_folio',
          argumentos: [{ clave: 'estado', tipo: 'estado', opcional: false }, { clave: 'code', tipo: 'texto', opcional: false }],
          codigos: ['folio_usado'],
        },
      ],
    ]);
    expect(faltasDeCodigos(tabla, { ondal_folio: { usado: 'folio_usado' } })).toEqual([]);
    expect(faltasDeComunes(tabla, { usado: 'folio_usado' })).toEqual([]);
    expect(faltasDeComunes(tabla, { usado: 'folio_usado', otro: 'folio_otro' })).toEqual(['ondal_folio no contesta el código folio_otro']);
    expect(faltasDeCodigos(tabla, { ondal_folio: { otro: 'folio_otro' }, ondal_folios: { usado: 'folio_usado' } })).toEqual([
      'ondal_folio no contesta el código folio_otro',
      'ondal_folios no contesta el código folio_usado',
    ]);
    expect(faltasDeLlamada(tabla, 'ondal_folio', { code: 'A' })).toEqual([]);
    expect(faltasDeLlamada(tabla, 'ondal_folios', { code: 'A' })).toEqual(['el comando ondal_folios no está en la tabla']);
    expect(faltasDeLlamada(tabla, 'ondal_folio', { codigo: 'A' })).toEqual([
      'ondal_folio no lee la clave codigo',
      'ondal_folio requiere la clave code',
    ]);
    expect(faltasDeLlamada(tabla, 'ondal_folio', { code: 5, estado: {} })).toEqual([
      'ondal_folio: code no es de tipo texto (5)',
      'ondal_folio no lee la clave estado',
    ]);
  });
});
