// @vitest-environment node
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';
import tseslint from 'typescript-eslint';
import capas from './capas.js';

// Lints a small src/ tree made of the given files (path → source) with only the layering rule.
async function revisar(archivos) {
  const raiz = fs.mkdtempSync(path.join(os.tmpdir(), 'capas-'));
  try {
    for (const [ruta, texto] of Object.entries(archivos)) {
      const completo = path.join(raiz, 'src', ruta);
      fs.mkdirSync(path.dirname(completo), { recursive: true });
      fs.writeFileSync(completo, texto);
    }
    const eslint = new ESLint({
      cwd: raiz,
      overrideConfigFile: true,
      overrideConfig: [
        { files: ['**/*.ts'], languageOptions: { parser: tseslint.parser }, plugins: { capas }, rules: { 'capas/direccion': 'error' } },
      ],
    });
    const resultados = await eslint.lintFiles(['src']);
    return resultados
      .flatMap((r) => r.messages.map((m) => `${path.relative(path.join(raiz, 'src'), r.filePath)}: ${m.message}`))
      .sort();
  } finally {
    fs.rmSync(raiz, { recursive: true, force: true });
  }
}

describe('capas/direccion', () => {
  it.each([
    ['hacia abajo y entre funciones sin vuelta', {
      'shell/index.ts': 'export const x = 1;',
      'puente/comandos.ts': "import { x } from '../shell';\nexport const y = x;",
      'ajustes/a.ts': "import { y } from '../puente/comandos';\nimport { t } from '../teclado/t';\nexport const a = y + t;",
      'teclado/t.ts': "import type { A } from '../tipos/a';\nexport const t: A = 1;",
      'tipos/a.ts': 'export type A = number;',
      'ajustes/a.test.ts': "import { f } from '../pruebas/f';\nimport { m } from '../app/m';\nexport const u = f + m;",
      'pruebas/f.ts': "import { a } from '../ajustes/a';\nexport const f = a;",
      'app/m.ts': "import { a } from '../ajustes/a';\nexport const m = a;",
    }, []],
    ['una capa que mira hacia arriba', {
      'shell/index.ts': "import { y } from '../puente/comandos';\nexport const x = y;",
      'puente/comandos.ts': 'export const y = 1;',
    }, ['shell/index.ts: shell (capa shell) no puede importar puente (capa puente): las capas solo miran hacia abajo.']],
    ['producción que usa pruebas/', {
      'ajustes/a.ts': "import { f } from '../pruebas/f';\nexport const a = f;",
      'pruebas/f.ts': 'export const f = 1;',
    }, ['ajustes/a.ts: El código de producción no importa pruebas/.']],
    ['carpetas que se importan por un rodeo, aunque sea solo un tipo', {
      'ajustes/a.ts': "import { c } from '../catalogo/c';\nexport const a = c;",
      'catalogo/c.ts': "import { t } from '../teclado/t';\nexport const c = t;",
      'teclado/t.ts': "import type { A } from '../ajustes/tipos';\nexport const t: A = 1;",
      'ajustes/tipos.ts': 'export type A = number;',
    }, [
      'ajustes/a.ts: Ciclo entre carpetas: ajustes → catalogo → teclado → ajustes.',
      'catalogo/c.ts: Ciclo entre carpetas: catalogo → teclado → ajustes → catalogo.',
      'teclado/t.ts: Ciclo entre carpetas: teclado → ajustes → catalogo → teclado.',
    ]],
    ['archivos de una carpeta que se importan entre sí', {
      'ajustes/Vista.ts': "import type { C } from './centro';\nexport const v: C = 1;",
      'ajustes/centro.ts': "import { v } from './Vista';\nexport type C = typeof v;",
    }, [
      'ajustes/Vista.ts: Ciclo entre archivos: ajustes/Vista.ts → ajustes/centro.ts → ajustes/Vista.ts.',
      'ajustes/centro.ts: Ciclo entre archivos: ajustes/centro.ts → ajustes/Vista.ts → ajustes/centro.ts.',
    ]],
  ])('%s', async (_caso, archivos, esperado) => {
    expect(await revisar(archivos)).toEqual(esperado);
  });
});
