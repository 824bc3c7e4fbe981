import { render } from '@testing-library/react';
import { PantallaCarga } from './PantallaCarga';
import { progresoInicial } from '../catalogo/usarCatalogo';
import html from '../../index.html?raw';

// index.html carries the loading screen as the page's first render draws it, so the window
// shows it before the script has loaded; React then takes over the same markup. A change to
// the screen that is not copied there would flash a different screen at every start.
describe('la página inicial', () => {
  const pagina = new DOMParser().parseFromString(html, 'text/html');

  it('trae la pantalla de carga tal como la pinta el primer render', () => {
    const { container } = render(<PantallaCarga progreso={progresoInicial('Leyendo tus ajustes')} />);
    const estatica = pagina.getElementById('root');
    expect(estatica?.childNodes).toHaveLength(1);
    expect(estatica?.firstChild?.isEqualNode(container.firstChild)).toBe(true);
  });

  // The page's stylesheet may come after the first frame: a class styled only there would change
  // the screen when it lands.
  it('trae las reglas de cada clase de la pantalla de carga', () => {
    const reglas = Array.from(pagina.querySelectorAll('head style'), (e) => e.textContent).join('\n');
    const clases = new Set(Array.from(pagina.querySelectorAll('#root [class]'), (e) => Array.from(e.classList)).flat());
    expect(clases.size).toBeGreaterThan(5);
    for (const clase of clases) expect(reglas, clase).toMatch(new RegExp(`\\.${clase}[\\s,.{:]`));
  });
});
