import { enviar } from './transporte';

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

  it('sin el programa de escritorio rechaza con un texto claro', async () => {
    await expect(enviar('x', {})).rejects.toBe('La aplicación de escritorio no está disponible.');
  });
});
