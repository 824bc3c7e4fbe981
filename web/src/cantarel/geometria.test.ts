import { describe, expect, it } from 'vitest';
import { anchoAnuncio, carruselBrindex, generoCorto, medidasPortada, paginaDe, rejillaQuelmar } from './geometria';
import { colorDeNombre, inicialDeNombre, skinResolver } from './skins';

describe('first skin', () => {
  it.each([
    // arrow = 14 % of the width, within 28..72; side = min(w − 0.95a − 6, h − 6)
    [500, 400, 70, 394],
    [300, 600, 42, 254],
    [100, 100, 28, 67],
    [800, 300, 72, 294],
    [0, 0, 28, 0],
  ])('cover box %s x %s', (w, h, flecha, lado) => {
    const m = medidasPortada(w, h);
    expect(m.flecha).toBeCloseTo(flecha);
    expect(m.lado).toBe(lado);
  });
  it.each([
    [600, 100, false, 177], // 16:9 of the height
    [600, 300, false, 372], // 62 % of the width
    [600, 200, true, 355], // 16:9 of the height again: 600 − 200 − 24 = 376 is wider
    [400, 200, true, 176], // room left by the QR code
    [100, 200, true, 0],
  ])('advertising box %s x %s, QR %s', (w, h, qr, ancho) => expect(anchoAnuncio(w, h, qr)).toBe(ancho));
});

describe('second skin carousel', () => {
  it.each([
    // side = max(60, (h − 10)/2); tiles 3 sides wide, 3 to 12 columns, narrower to keep 3
    [1200, 250, 120, 360, 3],
    [1500, 250, 120, 360, 4],
    [800, 250, 120, 260, 3], // narrowed to keep three columns
    [300, 250, 120, 120, 3], // never narrower than the square
    [8000, 250, 120, 360, 12], // at most 12
    [1200, 100, 60, 180, 6], // tiles never below 60 px
  ])('%s x %s', (w, h, lado, anchoMosaico, columnas) =>
    expect(carruselBrindex(w, h)).toEqual({ lado, anchoMosaico, columnas }),
  );

  it('the page shown holds the chosen group', () => {
    // 3 columns: pages of 6 tiles. 5 groups fit one page; the seventh starts the second.
    expect(paginaDe(4, 6)).toEqual({ inicio: 0, pagina: 0 });
    expect(paginaDe(6, 6)).toEqual({ inicio: 6, pagina: 1 });
    expect(paginaDe(0, 6)).toEqual({ inicio: 0, pagina: 0 });
  });

  it('cuts a genre longer than 26 characters to 25 and an ellipsis', () => {
    expect(generoCorto('a'.repeat(26))).toBe('a'.repeat(26));
    expect(generoCorto('b'.repeat(27))).toBe(`${'b'.repeat(25)}…`);
    expect(generoCorto('Ñ'.repeat(30))).toHaveLength(26);
  });
});

describe('third skin grid', () => {
  it.each([
    // side = max(70, (H − 44)/3); c = round((0.56W − 14)/(side + 10)) in 3..5 (2 below 560 px);
    // side = min(side, (0.66W − 24 − 10(c − 1))/c)
    [1200, 500, 152, 4, 662],
    [500, 500, 148, 2, 330],
    [1900, 700, 218, 5, 1154],
    [900, 200, 70, 5, 414],
  ])('%s x %s', (w, h, lado, columnas, anchoRejilla) =>
    expect(rejillaQuelmar(w, h)).toEqual({ lado, columnas, anchoRejilla }),
  );
});

describe('skins', () => {
  it.each([
    ['sotaval', 'sotaval'],
    ['brindex', 'brindex'],
    ['quelmar', 'quelmar'],
    ['', 'sotaval'],
    ['Brindex', 'sotaval'],
    [undefined, 'sotaval'],
  ])('%s resolves to %s', (id, esperado) => expect(skinResolver(id)).toBe(esperado));

  it('gives each name its hue', () => {
    // "Ab": h = (0·31 + 65) mod 360 = 65, then (65·31 + 98) mod 360 = 313
    expect(colorDeNombre('Ab', 50, 32)).toBe('hsl(313 50% 32%)');
    expect(colorDeNombre('', 55, 38)).toBe('hsl(0 55% 38%)');
    expect(colorDeNombre('Ñandú', 50, 32)).toBe(colorDeNombre('Ñandú', 50, 32));
  });

  it.each([
    ['los faroles', 'L'],
    ['¡Éxitos!', 'É'],
    ['  3 de copas', '3'],
    ['ñandú', 'Ñ'],
    ['¿?¡! …', '♪'],
    ['', '♪'],
  ])('initial of %s', (nombre, inicial) => expect(inicialDeNombre(nombre)).toBe(inicial));
});
