// Lint of the page: TypeScript's recommended rules with the promise checks that need types,
// the React hook rules, and the layering of src/ (eslint/capas.js).
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import capas from './eslint/capas.js';
import ganchos from './eslint/ganchos.js';

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: {
      globals: { ...globals.browser },
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { 'react-hooks': reactHooks, capas },
    processor: ganchos,
    rules: {
      ...reactHooks.configs['recommended-latest'].rules,
      'react-hooks/exhaustive-deps': 'error',
      // These two guard code for the React Compiler, which the page does not use. The page
      // keeps the latest props in refs written during render so long-lived callbacks read
      // them, and resets local state from effects when the stored record changes.
      'react-hooks/refs': 'off',
      'react-hooks/set-state-in-effect': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': 'error',
      '@typescript-eslint/await-thenable': 'error',
      'capas/direccion': 'error',
      // A shown name goes through <Nombre>, which splits each name once (comun/Nombre.tsx).
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['**/guiones'],
              importNames: ['conGuiones'],
              message: 'Muestra el nombre con <Nombre texto={…} /> (comun/Nombre.tsx), que lo parte una sola vez.',
            },
          ],
        },
      ],
    },
  },
  {
    files: ['src/comun/Nombre.tsx', 'src/**/*.test.{ts,tsx}'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    files: ['eslint.config.js', 'eslint/**/*.js'],
    extends: [js.configs.recommended],
    languageOptions: { globals: { ...globals.node } },
  },
);
