import { esDesenlaceDesconocido, motivoParaInvitado, textoDeError } from '../comun/errores';
import { CODIGOS, esFallo } from '../puente/codigos';
import { enviar, FalloConCodigo, FalloSinVeredicto } from './transporte';

describe('enviar', () => {
  afterEach(() => {
    delete window.webkit;
  });

  it('resuelve el valor y rechaza con el texto llano del error', async () => {
    const postMessage = vi
      .fn()
      .mockResolvedValueOnce({ ok: true, value: { a: 1 } })
      .mockResolvedValueOnce({ ok: false, error: 'Primero conecta tu cuenta del servidor en Ajustes.' });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    await expect(enviar('ajustes_leer', {})).resolves.toEqual({ a: 1 });
    await expect(enviar('ondal_estado', {})).rejects.toBe('Primero conecta tu cuenta del servidor en Ajustes.');
    expect(postMessage.mock.calls[0][0]).toMatchObject({ cmd: 'ajustes_leer', args: {} });
  });

  // A write the server gave no verdict on is the one failure whose outcome is unknown: the back
  // end marks it, and its text, whatever it says, decides nothing.
  it('un error sin veredicto del servidor rechaza marcado; su texto solo no dice nada', async () => {
    const texto = 'No se pudo conectar con el servidor: se cortó. La petición ya había salido: no se sabe si el servidor la aplicó.';
    const postMessage = vi
      .fn()
      .mockResolvedValueOnce({ ok: false, error: 'El servidor respondió 503.', sinVeredicto: true })
      .mockResolvedValueOnce({ ok: false, error: texto });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    const sinVeredicto = await enviar('ondal_favorito', {}).catch((e: unknown) => e);
    expect(sinVeredicto).toBeInstanceOf(FalloSinVeredicto);
    expect(textoDeError(sinVeredicto)).toBe('El servidor respondió 503.');
    expect(esDesenlaceDesconocido(sinVeredicto)).toBe(true);
    expect(motivoParaInvitado(sinVeredicto)).toBe('El servidor no confirmó la operación');
    const llano = await enviar('ondal_favorito', {}).catch((e: unknown) => e);
    expect(llano).toBe(texto);
    expect(esDesenlaceDesconocido(llano)).toBe(false);
  });

  // A failure the page acts on carries its code beside its text: the code says what it is, the
  // text is only shown, and a text alone, whatever it says, is no code.
  it('un error con código rechaza con un FalloConCodigo que lo lleva; su texto se muestra igual', async () => {
    const texto = 'La cola del reproductor es demasiado grande para guardarla.';
    const postMessage = vi
      .fn()
      .mockRejectedValueOnce(new Error(JSON.stringify({ ok: false, error: 'Otras palabras.', codigo: 'cola_demasiado_grande' })))
      .mockResolvedValueOnce({ ok: false, error: texto })
      .mockResolvedValueOnce({ ok: false, error: texto, codigo: 7 });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    const conCodigo = await enviar('reproductor_cola', {}).catch((e: unknown) => e);
    expect(conCodigo).toBeInstanceOf(FalloConCodigo);
    expect((conCodigo as FalloConCodigo).codigo).toBe('cola_demasiado_grande');
    expect(textoDeError(conCodigo)).toBe('Otras palabras.');
    expect(esDesenlaceDesconocido(conCodigo)).toBe(false);
    expect(esFallo(conCodigo, CODIGOS.reproductor_cola.colaDemasiadoGrande)).toBe(true);
    expect(esFallo(conCodigo, CODIGOS.stream_remoto.medioRetirado)).toBe(false);
    for (const llano of [await enviar('reproductor_cola', {}).catch((e: unknown) => e), await enviar('reproductor_cola', {}).catch((e: unknown) => e)]) {
      expect(llano).toBe(texto);
      expect(esFallo(llano, CODIGOS.reproductor_cola.colaDemasiadoGrande)).toBe(false);
    }
  });

  // A failure both without a verdict and with a code keeps both: the outcome is unknown, and
  // the page still knows what it is.
  it('un error sin veredicto y con código rechaza con un FalloSinVeredicto que lleva el código', async () => {
    const postMessage = vi
      .fn()
      .mockResolvedValueOnce({ ok: false, error: 'Guardada.', sinVeredicto: true, codigo: 'moneda_guardada' })
      .mockResolvedValueOnce({ ok: false, error: 'Guardada.', sinVeredicto: true });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    const conCodigo = await enviar('ondal_moneda_teclado', {}).catch((e: unknown) => e);
    expect(conCodigo).toBeInstanceOf(FalloSinVeredicto);
    expect(esDesenlaceDesconocido(conCodigo)).toBe(true);
    expect(esFallo(conCodigo, CODIGOS.ondal_moneda_teclado.guardada)).toBe(true);
    const sinCodigo = await enviar('ondal_moneda_teclado', {}).catch((e: unknown) => e);
    expect(esDesenlaceDesconocido(sinCodigo)).toBe(true);
    expect(esFallo(sinCodigo, CODIGOS.ondal_moneda_teclado.guardada)).toBe(false);
  });

  it('lee el sobre grande que llega como mensaje de un rechazo; otro rechazo queda igual', async () => {
    const valor = { pistas: [{ titulo: 'Canción 🎵', n: 1 }] };
    const otro = new Error('WebKit: sin manejador');
    const postMessage = vi
      .fn()
      .mockRejectedValueOnce(new Error(JSON.stringify({ ok: true, value: valor })))
      .mockRejectedValueOnce(new Error(JSON.stringify({ ok: false, error: 'No se pudo: prueba' })))
      .mockRejectedValueOnce(otro);
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    await expect(enviar('catalogo_local', {})).resolves.toEqual(valor);
    await expect(enviar('catalogo_local', {})).rejects.toBe('No se pudo: prueba');
    await expect(enviar('catalogo_local', {})).rejects.toBe(otro);
  });

  it('junta un sobre que llega en partes pidiendo las demás a la vez; una parte que falta rechaza con su error', async () => {
    const sobre = JSON.stringify({ ok: true, value: { pistas: ['Canción 1', 'Canción 2'] } });
    const cortes = [0, 10, 25, sobre.length];
    const postMessage = vi.fn((m: { cmd: string; args: { id?: number; indice?: number } }) => {
      if (m.cmd !== '__rk_parte') return Promise.reject(new Error(`rk:partes:7:3\n${sobre.slice(0, 10)}`));
      const i = m.args.indice!;
      if (m.args.id !== 7) return Promise.resolve(JSON.stringify({ ok: false, error: 'Respuesta inválida del programa.' }));
      return Promise.reject(new Error(`rk:parte:${sobre.slice(cortes[i], cortes[i + 1])}`));
    });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    await expect(enviar('catalogo_local', {})).resolves.toEqual({ pistas: ['Canción 1', 'Canción 2'] });
    expect(postMessage.mock.calls.slice(1).map((c) => c[0].args)).toEqual([
      { id: 7, indice: 1 },
      { id: 7, indice: 2 },
    ]);

    postMessage.mockImplementationOnce(() => Promise.reject(new Error('rk:partes:8:2\n{"ok":')));
    await expect(enviar('catalogo_local', {})).rejects.toBe('Respuesta inválida del programa.');
  });

  it('pone cada tanda de elementos en el arreglo que nombra la primera parte, en orden y sin mover las claves', async () => {
    const tandas = ['[{"t":"Canción 1"},{"t":"a,]\\"["}]', '[{"t":"Ñandú 🎵"}]', '[3,[4]]'];
    const postMessage = vi.fn((m: { cmd: string; args: { indice?: number } }) => {
      if (m.cmd !== '__rk_parte')
        return Promise.reject(new Error('rk:partes:9:4:["value",1,"pistas"]\n{"ok":true,"value":[0,{"z":1,"pistas":[],"a":2}]}'));
      // The last run arrives first: the order is the parts', not their arrival's.
      const i = m.args.indice!;
      return new Promise((_, rechazar) => setTimeout(() => rechazar(new Error(`rk:parte:${tandas[i - 1]}`)), 10 * (4 - i)));
    });
    window.webkit = { messageHandlers: { rk: { postMessage } } };
    const valor = (await enviar('catalogo_local', {})) as [number, Record<string, unknown>];
    expect(valor).toEqual([0, { z: 1, pistas: [{ t: 'Canción 1' }, { t: 'a,]"[' }, { t: 'Ñandú 🎵' }, 3, [4]], a: 2 }]);
    expect(Object.keys(valor[1])).toEqual(['z', 'pistas', 'a']);
  });

  it('sin el programa de escritorio rechaza con un texto claro', async () => {
    await expect(enviar('x', {})).rejects.toBe('La aplicación de escritorio no está disponible.');
  });
});
