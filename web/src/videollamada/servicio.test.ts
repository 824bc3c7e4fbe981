import { shellFalso } from '../pruebas/shellFalso';
import { FalloConCodigo } from '../shell';
import { CODIGOS_COMUNES } from '../comun/codigos';
import { textoErrorVc, vc } from './servicio';

beforeEach(() => shellFalso.reiniciar());
afterEach(() => vi.unstubAllGlobals());

const perfil = { handle: 'ana', nombre: 'Ana', solo_contactos: true };

// operation, its call, and what reaches vc_api
const OPERACIONES: [string, () => Promise<unknown>, string, string, unknown][] = [
  ['perfil', () => vc.perfil(), 'GET', '/perfil', null],
  ['guardarPerfil', () => vc.guardarPerfil(perfil), 'POST', '/perfil', perfil],
  ['buscar', () => vc.buscar('ana b&c'), 'GET', '/buscar?handle=ana%20b%26c', null],
  ['contactos', () => vc.contactos(), 'GET', '/contactos', null],
  ['agregarContacto', () => vc.agregarContacto('ana', 'Anita'), 'POST', '/contactos', { handle: 'ana', alias: 'Anita' }],
  ['agregarContacto sin alias', () => vc.agregarContacto('ana', ''), 'POST', '/contactos', { handle: 'ana' }],
  ['editarContacto', () => vc.editarContacto(4, ''), 'POST', '/contactos/4', { alias: '' }],
  ['borrarContacto', () => vc.borrarContacto(4), 'POST', '/contactos/4/borrar', null],
  ['crear', () => vc.crear('Cumple', ['ana']), 'POST', '/llamadas', { titulo: 'Cumple', invitar: ['ana'] }],
  ['crear sin nada', () => vc.crear(undefined, []), 'POST', '/llamadas', {}],
  ['unirse', () => vc.unirse('123456789'), 'POST', '/llamadas/unirse', { codigo: '123456789' }],
  ['invitar', () => vc.invitar('123456789', 'ana'), 'POST', '/llamadas/123456789/invitar', { handle: 'ana' }],
  ['salir', () => vc.salir('123456789', 'p1'), 'POST', '/llamadas/123456789/salir', { peer: 'p1' }],
  ['terminar', () => vc.terminar('123456789'), 'POST', '/llamadas/123456789/terminar', null],
  ['expulsar', () => vc.expulsar('123456789', 'p2'), 'POST', '/llamadas/123456789/expulsar', { peer: 'p2' }],
  ['pendientes', () => vc.pendientes(), 'GET', '/pendientes', null],
  ['responder', () => vc.responder(9, true), 'POST', '/invitaciones/9/responder', { aceptar: true, bloquear: false }],
  ['historial', () => vc.historial(), 'GET', '/historial', null],
  // A value from the service never turns into path syntax.
  ['id raro', () => vc.borrarContacto('../x'), 'POST', '/contactos/..%2Fx/borrar', null],
];

describe('en el programa cada operación es una llamada de vc_api', () => {
  it.each(OPERACIONES)('%s', async (_n, hacer, metodo, ruta, cuerpo) => {
    shellFalso.responder('vc_api', { ok: 1 });
    await expect(hacer()).resolves.toEqual({ ok: 1 });
    expect(shellFalso.llamadasDe('vc_api').map((l) => l.args)).toEqual([{ metodo, ruta, cuerpo }]);
  });

  it('el rechazo del programa llega tal cual', async () => {
    shellFalso.fallar('vc_api', 'Primero conecta tu cuenta del servidor en Ajustes.');
    await expect(vc.perfil()).rejects.toBe('Primero conecta tu cuenta del servidor en Ajustes.');
  });
});

describe('en un navegador la página pide a su propio origen', () => {
  function servidor(estado: number, cuerpo: string) {
    const fetchFalso = vi.fn((_url: string, _init: RequestInit) =>
      Promise.resolve(new Response(cuerpo, { status: estado })),
    );
    vi.stubGlobal('fetch', fetchFalso);
    return fetchFalso;
  }

  beforeEach(() => shellFalso.fijarEnShell(false));

  it('con las cabeceras JSON, el token vacío y el cuerpo en JSON', async () => {
    const f = servidor(200, '{"codigo":"1"}');
    await expect(vc.unirse('123456789')).resolves.toEqual({ codigo: '1' });
    await vc.terminar('123456789');
    await vc.buscar('ana');
    const [url, init] = f.mock.calls[0];
    expect(url).toBe('/api/cantarel/vc/llamadas/unirse');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({
      Accept: 'application/json',
      'Content-Type': 'application/json',
      'X-Cantarel-Token': '',
    });
    expect(init.body).toBe('{"codigo":"123456789"}');
    expect(f.mock.calls[1][1].body).toBe('{}');
    expect(f.mock.calls[2][0]).toBe('/api/cantarel/vc/buscar?handle=ana');
    expect(f.mock.calls[2][1].body).toBeUndefined();
    expect(shellFalso.llamadasDe('vc_api')).toEqual([]);
  });

  it.each([
    [400, '{"error":"El código de la llamada tiene 9 dígitos."}', 'El código de la llamada tiene 9 dígitos.'],
    [500, '{"message":"falló"}', 'falló'],
    [502, '<html>Bad Gateway</html>', 'Error 502'],
    [200, '{"ok":false,"error":"No se pudo"}', 'No se pudo'],
    [200, '{"ok":false}', 'Error 200'],
    [404, '{"error":""}', 'Error 404'],
  ])('estado %i con %s falla con "%s"', async (estado, cuerpo, texto) => {
    servidor(estado, cuerpo);
    await expect(vc.contactos()).rejects.toThrow(texto);
  });

  it('una respuesta buena que no es JSON es un objeto vacío', async () => {
    servidor(200, '');
    await expect(vc.salir('123456789', 'p1')).resolves.toEqual({});
  });
});

it.each([
  ['La llamada ya terminó.', 'La llamada ya terminó.'],
  [new Error('Error:   sin red'), 'sin red.'],
  [new Error('Error 502'), 'No se pudo completar. Avisa al encargado.'],
  [{ message: 'Error:falló' }, 'falló.'],
  [new FalloConCodigo('No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:8080', CODIGOS_COMUNES.sinConexion), 'Sin conexión con el servidor. Avisa al encargado.'],
  [42, 'No se pudo completar la acción.'],
  [null, 'No se pudo completar la acción.'],
])('texto del error %j', (error, texto) => {
  expect(textoErrorVc(error)).toBe(texto);
});
