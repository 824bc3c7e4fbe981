import { esPantallaExterna, hojasCargadas } from './montaje';

describe('montaje', () => {
  it.each([
    ['?pantalla=1', true],
    ['?pantalla=0', true],
    ['?pantalla', true],
    ['?otra=1&pantalla=', true],
    ['', false],
    ['?pantallas=1', false],
  ])('%s → pantalla externa %s', (consulta, esperado) => {
    expect(esPantallaExterna(consulta)).toBe(esperado);
  });
});

describe('hojasCargadas', () => {
  function pagina(hoja: string): Document {
    return new DOMParser().parseFromString(`<html><head>${hoja}</head><body></body></html>`, 'text/html');
  }
  async function resuelta(p: Promise<void>): Promise<boolean> {
    let hecho = false;
    void p.then(() => (hecho = true));
    await new Promise((r) => setTimeout(r, 0));
    return hecho;
  }

  it.each([
    ['sin la hoja (servidor de desarrollo)', ''],
    ['las hojas ya cargadas', '<link data-hoja-pagina rel="stylesheet" href="/a.css" media="all">'],
  ])('no espera %s', async (_caso, hoja) => {
    expect(await resuelta(hojasCargadas(pagina(hoja)))).toBe(true);
  });

  it.each(['load', 'error'])('espera a cada hoja pendiente hasta su %s', async (evento) => {
    const doc = pagina(
      '<link data-hoja-pagina rel="stylesheet" href="/a.css" media="all">' +
        '<link data-hoja-pagina rel="stylesheet" href="/b.css" media="print">' +
        '<link data-hoja-pagina rel="stylesheet" href="/c.css" media="print">',
    );
    const espera = hojasCargadas(doc);
    const [, b, c] = doc.querySelectorAll('link');
    b.dispatchEvent(new Event(evento));
    expect(await resuelta(espera)).toBe(false);
    c.dispatchEvent(new Event(evento));
    expect(await resuelta(espera)).toBe(true);
  });
});
