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

  it('sin el programa de escritorio rechaza con un texto claro', async () => {
    await expect(enviar('x', {})).rejects.toBe('La aplicación de escritorio no está disponible.');
  });
});
