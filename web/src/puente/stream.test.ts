import { readFileSync } from 'node:fs';
import path from 'node:path';
import { TEXTO_MEDIO_RETIRADO } from './stream';

// The player leaves a track the server no longer has behind by this text: it must be the one
// the window answers. Tests run from web/.
const CABECERA = path.resolve(process.cwd(), '..', 'src', 'ondal', 'medio_servidor.h');

it('el texto de la pista que el servidor ya no tiene es el de la ventana', () => {
  const [, enVentana] = /kTextoMedioRetirado\s*=\s*"([^"]*)"\s*;/.exec(readFileSync(CABECERA, 'utf8')) ?? [];
  expect(enVentana).toBe(TEXTO_MEDIO_RETIRADO);
});
