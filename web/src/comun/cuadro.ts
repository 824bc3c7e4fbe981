// The page draws one frame. A hidden window draws none, so the caller goes on after a short
// wait (ms) instead of stopping until the window shows again.
export function siguienteCuadro(espera = 100): Promise<void> {
  return new Promise((listo) => {
    const limite = setTimeout(listo, espera);
    if (typeof requestAnimationFrame === 'function') {
      requestAnimationFrame(() => {
        clearTimeout(limite);
        listo();
      });
    }
  });
}
