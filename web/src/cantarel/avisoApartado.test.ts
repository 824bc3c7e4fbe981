import { bandasLibres } from './avisoApartado';

describe('dónde cabe un aviso con un diálogo abierto', () => {
  it('arriba y abajo primero, la de más alto delante; los lados después, el más ancho delante', () => {
    // A confirmation a little below the middle of a 1280 x 820 window.
    const bandas = bandasLibres({ left: 400, top: 180, right: 880, bottom: 700 }, 1280, 820, 12);
    expect(bandas).toEqual([
      { left: 12, top: 12, right: 1268, bottom: 168 },
      { left: 12, top: 712, right: 1268, bottom: 808 },
      { left: 12, top: 12, right: 388, bottom: 808 },
      { left: 892, top: 12, right: 1268, bottom: 808 },
    ]);
  });

  it('un diálogo de alto a alto deja sólo los lados; uno de toda la ventana, nada', () => {
    expect(bandasLibres({ left: 300, top: 0, right: 1000, bottom: 820 }, 1280, 820, 12)).toEqual([
      { left: 12, top: 12, right: 288, bottom: 808 },
      { left: 1012, top: 12, right: 1268, bottom: 808 },
    ]);
    expect(bandasLibres({ left: 0, top: 0, right: 1280, bottom: 820 }, 1280, 820, 12)).toEqual([]);
  });
});
