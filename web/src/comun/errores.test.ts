import { FalloConCodigo, FalloSinVeredicto } from '../shell';
import { CODIGO_APAGADO_NO_SOLICITADO, CODIGOS_COMUNES } from './codigos';
import { avisoParaInvitado, esSinConexion, motivoParaInvitado } from './errores';

const { sinConexion, respuestaInesperada } = CODIGOS_COMUNES;
const SIN_CONEXION = 'Sin conexión con el servidor';
const SERVIDOR_FALLO = 'El servidor no respondió como se esperaba';
const APAGADO = 'No se pudo apagar la computadora: el sistema no respondió a la orden de apagado';

// The guest's words for a failure come from its code: any wording with the code says the same,
// and the program's old words without it are only words (shown as they are, or, holding an
// address or the libraries' English, as the general failure).
describe('un fallo en palabras del invitado', () => {
  it.each<[string, unknown, string, boolean]>([
    ['sin conexión, con otras palabras', new FalloConCodigo('La red se fue.', sinConexion), SIN_CONEXION, true],
    ['sin conexión, con su dirección', new FalloConCodigo('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137', sinConexion), SIN_CONEXION, true],
    ['una respuesta que no sirve', new FalloConCodigo('Respuesta rara.', respuestaInesperada), SERVIDOR_FALLO, true],
    ['el apagado que no se pidió', new FalloConCodigo('No hubo apagado: ENOENT', CODIGO_APAGADO_NO_SOLICITADO), APAGADO, true],
    ['sin veredicto manda aunque no haya conexión', new FalloSinVeredicto('Se cortó.', sinConexion), 'El servidor no confirmó la operación', true],
    ['un código que no se dice en otras palabras', new FalloConCodigo('Saldo insuficiente.', 'moneda_rechazada'), 'Saldo insuficiente', false],
    ['las palabras de sin conexión, sin código', 'No se pudo conectar con el servidor: sin red', 'No se pudo conectar con el servidor: sin red', false],
    ['las de sin conexión con una dirección, sin código', 'No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:46137', 'No se pudo completar', true],
    ['las de una respuesta que no sirve, sin código', 'El servidor respondió 500.', 'El servidor respondió 500', false],
    ['las del apagado, sin código', 'No se pudo solicitar el apagado: no existe el programa', 'No se pudo solicitar el apagado: no existe el programa', false],
  ])('%s', (_, error, motivo, delEquipo) => {
    expect(motivoParaInvitado(error)).toBe(motivo);
    expect(avisoParaInvitado(error)).toBe(delEquipo ? `${motivo}. Avisa al encargado.` : `${motivo}.`);
  });

  it.each<[unknown, boolean]>([
    [new FalloConCodigo('Otras palabras.', sinConexion), true],
    [new FalloSinVeredicto('Se cortó.', sinConexion), true],
    [new FalloConCodigo('No se pudo conectar con el servidor: sin red', respuestaInesperada), false],
    ['No se pudo conectar con el servidor: sin red', false],
    [new Error('No se pudo conectar con el servidor: sin red'), false],
  ])('sin conexión sólo por su código: %s', (error, es) => {
    expect(esSinConexion(error)).toBe(es);
  });
});
