import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { SIN_GUION, shellFalso } from '../pruebas/shellFalso';
import { ajustesDe, guardarDevuelve, montarCentro, propsBase } from '../pruebas/arnesAjustes';
import { buscarSecciones, seccionesNavegacion } from './secciones';
import { VistaAjustes } from './VistaAjustes';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  shellFalso.reiniciar();
  guardarDevuelve();
});

const estado = () => document.getElementById('aj-estado-guardado')!;
const nav = () => screen.getByRole('navigation', { name: 'Secciones de ajustes' });
const irA = (nombre: string) => userEvent.click(within(nav()).getByRole('button', { name: nombre }));
const guardados = () => shellFalso.llamadasDe('ajustes_guardar').map((l) => l.args.ajustes as Ajustes);

describe('búsqueda', () => {
  it.each([
    ['VOLUMEN', ['reproduccion', 'sonido']],
    ['volúmen', ['reproduccion', 'sonido']],
    ['  Cuenta ', ['general', 'cuenta']],
    ['descargar', ['descargas']],
    ['diseño', ['skins']],
    ['CONTRASEÑA', ['cuenta']],
    ['xyz', []],
  ])('«%s» encuentra %j', (texto, ids) => {
    expect(buscarSecciones(texto).map((s) => s.id)).toEqual(ids);
  });

  it('texto de solo espacios: encabezado de búsqueda y las 15 secciones, sin sección activa', async () => {
    montarCentro();
    await userEvent.type(screen.getByRole('searchbox', { name: 'Buscar un ajuste' }), '   ');
    expect(screen.getByRole('heading', { name: 'Buscar ajustes' })).toBeInTheDocument();
    expect(document.querySelectorAll('.aj-resultado')).toHaveLength(15);
    expect(within(nav()).queryByRole('button', { current: 'page' })).toBeNull();
  });

  it('descargar lista la sección aunque el rol no la muestre, y abre la tarjeta bloqueada', async () => {
    montarCentro(ajustesDe({ rol: '' }));
    expect(within(nav()).queryByRole('button', { name: /Descargas sin internet/ })).toBeNull();
    await userEvent.type(screen.getByRole('searchbox'), 'descargar');
    await userEvent.click(screen.getByRole('button', { name: /Descargas sin internet/ }));
    expect(screen.getByText('Entra con la cuenta del dueño para usar esta función.')).toBeInTheDocument();
    expect(screen.getByRole('searchbox')).toHaveValue('');
  });

  it('sin resultados ofrece volver a todos los ajustes', async () => {
    montarCentro();
    await userEvent.type(screen.getByRole('searchbox'), 'qqqq');
    expect(screen.getByText('No encontramos ese ajuste')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Ver todos los ajustes' }));
    expect(screen.getByRole('heading', { name: 'General', level: 2 })).toBeInTheDocument();
  });

  it('Escape con texto lo borra y no llega a la raíz; vacío sí llega', async () => {
    const raiz = vi.fn();
    window.addEventListener('keydown', raiz);
    try {
      montarCentro();
      const caja = screen.getByRole('searchbox');
      await userEvent.type(caja, 'tema');
      raiz.mockClear();
      fireEvent.keyDown(caja, { key: 'Escape', code: 'Escape' });
      expect(caja).toHaveValue('');
      expect(raiz).not.toHaveBeenCalled();
      fireEvent.keyDown(caja, { key: 'Escape', code: 'Escape' });
      expect(raiz).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', raiz);
    }
  });
});

describe('navegación', () => {
  it.each([
    ['admin', true],
    ['bar', true],
    ['', false],
    ['usuario', false],
  ])('rol «%s» muestra descargas: %s', (rol, ve) => {
    expect(seccionesNavegacion(rol).some((s) => s.id === 'descargas')).toBe(ve);
    expect(seccionesNavegacion(rol)).toHaveLength(ve ? 15 : 14);
  });

  it('abre en General; un clic marca la sección actual', async () => {
    montarCentro();
    expect(within(nav()).getByRole('button', { current: 'page' })).toHaveTextContent('General');
    await irA('Skins');
    expect(within(nav()).getByRole('button', { current: 'page' })).toHaveTextContent('Skins');
    expect(screen.getByRole('heading', { name: 'Skins', level: 2 })).toBeInTheDocument();
  });
});

describe('estado de guardado', () => {
  it('Configuración cargada, Guardando…, Cambios guardados', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    montarCentro();
    expect(estado()).toHaveTextContent('Configuración cargada');
    await irA('Reproducción');
    await userEvent.click(screen.getByRole('switch', { name: 'Reproducción aleatoria' }));
    expect(estado()).toHaveTextContent('Guardando…');
    await act(() => pendientes[0].resolver(pendientes[0].args.ajustes));
    expect(estado()).toHaveTextContent('Cambios guardados');
  });

  it('un fallo mientras otro guardado sigue en curso deja «Error al guardar» hasta que uno termina solo', async () => {
    const pendientes: { resolver: () => void; rechazar: (e: unknown) => void }[] = [];
    const onGuardar = () =>
      new Promise<void>((resolver, rechazar) => {
        pendientes.push({ resolver, rechazar });
      });
    render(<VistaAjustes {...propsBase({ onGuardar })} />);
    await irA('Reproducción');
    await userEvent.click(screen.getByRole('switch', { name: 'Reproducción aleatoria' }));
    await userEvent.click(screen.getByRole('switch', { name: 'Silenciar audio' }));
    await act(async () => pendientes[0].rechazar('disco lleno'));
    expect(estado()).toHaveTextContent('Error al guardar');
    expect(estado()).toHaveClass('error');
    expect(screen.getByRole('alert')).toHaveTextContent('No se pudieron guardar los cambios: disco lleno');
    await act(async () => pendientes[1].resolver());
    expect(estado()).toHaveTextContent('Cambios guardados');
  });

  it('una dirección escrita sin aplicar se ve en todas las secciones', async () => {
    montarCentro();
    await irA('Cuenta Ondal');
    const campo = screen.getByLabelText('Dirección del servidor');
    await userEvent.clear(campo);
    await userEvent.type(campo, 'https://otro.example/');
    expect(estado()).toHaveTextContent('Dirección sin guardar');
    await irA('Apariencia');
    expect(estado()).toHaveTextContent('Dirección sin guardar');
  });
});

describe('cambios por clave', () => {
  it('el fin de un guardado anterior no deshace un cambio posterior de la misma clave', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    montarCentro(ajustesDe({ aleatorio: false }));
    await irA('Reproducción');
    const interruptor = () => screen.getByRole('switch', { name: 'Reproducción aleatoria' });
    await userEvent.click(interruptor());
    await userEvent.click(interruptor());
    expect(interruptor()).not.toBeChecked();
    // The first save ends (stored: true) while the second change (false) is still pending.
    await act(() => pendientes[0].resolver(pendientes[0].args.ajustes));
    expect(interruptor()).not.toBeChecked();
    await waitFor(() => expect(pendientes).toHaveLength(2));
    await act(() => pendientes[1].rechazar('sin espacio'));
    // The second failed: the switch follows the stored record again.
    expect(interruptor()).toBeChecked();
  });

  it('respuestas en desorden: la última petición manda aunque su guardado termine primero', async () => {
    const pendientes: { parcial: AjustesParciales; resolver: () => void }[] = [];
    let ajustes = ajustesDe({ silenciado: false });
    const props = propsBase({
      onGuardar: (parcial) =>
        new Promise<void>((resolver) => {
          pendientes.push({ parcial, resolver });
        }),
    });
    const { rerender } = render(<VistaAjustes {...props} ajustes={ajustes} />);
    await irA('Reproducción');
    const interruptor = () => screen.getByRole('switch', { name: 'Silenciar audio' });
    await userEvent.click(interruptor());
    await userEvent.click(interruptor());
    await userEvent.click(interruptor());
    expect(interruptor()).toBeChecked();
    // The third save lands first, then the first two.
    ajustes = { ...ajustes, silenciado: true };
    rerender(<VistaAjustes {...props} ajustes={ajustes} />);
    await act(async () => pendientes[2].resolver());
    expect(interruptor()).toBeChecked();
    await act(async () => pendientes[0].resolver());
    await act(async () => pendientes[1].resolver());
    expect(interruptor()).toBeChecked();
  });

  it('un cambio de otra clave no se pierde al terminar el guardado de la primera', async () => {
    const pendientes = shellFalso.retener('ajustes_guardar');
    montarCentro();
    await irA('Reproducción');
    await userEvent.click(screen.getByRole('switch', { name: 'Reproducción aleatoria' }));
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Al terminar la reproducción' }), 'una');
    await act(() => pendientes[0].resolver(pendientes[0].args.ajustes));
    expect(screen.getByRole('combobox', { name: 'Al terminar la reproducción' })).toHaveValue('una');
    await waitFor(() => expect(pendientes).toHaveLength(2));
    await act(() => pendientes[1].resolver(pendientes[1].args.ajustes));
    expect(guardados()[1]).toMatchObject({ aleatorio: true, repetir: 'una' });
  });
});

describe('acciones', () => {
  it('una acción en curso desactiva las demás y un segundo clic no hace nada', async () => {
    const escaneos = shellFalso.retener('catalogo_local');
    montarCentro(ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }));
    await irA('Biblioteca');
    await userEvent.click(screen.getByRole('button', { name: 'Explorar biblioteca' }));
    expect(screen.getByRole('button', { name: 'Explorando biblioteca…' })).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByRole('button', { name: 'Agregar carpetas' })).toHaveAttribute('aria-disabled', 'true');
    fireEvent.click(screen.getByRole('button', { name: 'Quitar carpeta /musica/rock' }));
    expect(shellFalso.llamadasDe('ajustes_guardar')).toHaveLength(0);

    shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local'), 0, { fase: 'Leyendo etiquetas', actual: 3, total: 10, unidad: 'archivos' });
    expect(await screen.findByText('Leyendo etiquetas')).toBeInTheDocument();
    expect(screen.getByText('3 de 10 archivos')).toBeInTheDocument();
    expect(screen.getByRole('progressbar', { name: 'Progreso de exploración' })).toHaveAttribute('max', '10');

    const pistas = Array.from({ length: 1200 }, (_, i) => ({ id: String(i) }));
    await act(() => escaneos[0].resolver({ pistas, categorias: [{}, {}] }));
    expect(await screen.findByText('Biblioteca actualizada: 1,200 pistas en 2 bloques.')).toBeInTheDocument();
    expect(screen.getByText(/Última exploración: 1,200 pistas · 2 bloques\./)).toBeInTheDocument();
    expect(screen.queryByRole('progressbar')).toBeNull();
  });
});

describe('acciones que guardan', () => {
  it('si el guardado de una acción falla, el aviso es el texto desnudo y el estado «Error al guardar»', async () => {
    shellFalso.fallar('ajustes_guardar', 'disco lleno');
    montarCentro();
    await irA('Operación');
    await userEvent.click(screen.getByRole('button', { name: 'Restablecer preferencias' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(/^disco lleno$/);
    expect(estado()).toHaveTextContent('Error al guardar');
    expect(screen.getByRole('button', { name: 'Restablecer preferencias' })).not.toHaveAttribute('aria-disabled');
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar aviso' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('biblioteca', () => {
  it('agrega carpetas con el selector nativo, sin duplicados; cancelar no hace nada', async () => {
    shellFalso.responder('plugin:dialog|open', ['/musica/rock', '/musica/pop', '/musica/rock']);
    montarCentro(ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }));
    await irA('Biblioteca');
    await userEvent.click(screen.getByRole('button', { name: 'Agregar carpetas' }));
    expect(shellFalso.llamadasDe('plugin:dialog|open')[0].args.options).toEqual({
      directory: true, multiple: true, title: 'Agregar carpetas de música',
    });
    expect(await screen.findByText('1 carpeta(s) nueva(s) agregada(s).')).toBeInTheDocument();
    expect(guardados()[0].carpetas).toEqual(['/musica/rock', '/musica/pop']);
    expect(screen.getByText('pop')).toBeInTheDocument();
    expect(estado()).toHaveTextContent('Cambios guardados');

    shellFalso.responder('plugin:dialog|open', null);
    await userEvent.click(screen.getByRole('button', { name: 'Agregar carpetas' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Agregar carpetas' })).not.toHaveAttribute('aria-disabled'));
    expect(guardados()).toHaveLength(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('cuenta', () => {
  it.each([
    ['cuenta', 'Usuario', 'ana'],
    ['token', 'Token del dispositivo', 'tok-123'],
  ])('vincular por %s sin servidor de cuentas muestra el texto del comando y no guarda nada', async (metodo, campo, valor) => {
    montarCentro();
    await irA('Cuenta Ondal');
    if (metodo === 'token') await userEvent.click(screen.getByRole('button', { name: /Token de dispositivo/ }));
    await userEvent.type(screen.getByLabelText(campo), valor);
    if (metodo === 'cuenta') await userEvent.type(screen.getByLabelText('Contraseña'), 'secreta');
    await userEvent.click(screen.getByRole('button', { name: 'Vincular cuenta' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(SIN_GUION);
    expect(guardados()).toHaveLength(0);
    expect(screen.queryByText(/Cuenta vinculada/)).toBeNull();
  });

  it('vincular por usuario en otra dirección guarda primero la dirección; si falla queda sin cuenta', async () => {
    montarCentro(ajustesDe({ token: 'viejo', usuario: 'u', fuente: 'local' }));
    await irA('Cuenta Ondal');
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    expect(await screen.findByText('Sesión cerrada. Puedes vincular otra cuenta cuando quieras.')).toBeInTheDocument();
    const campo = screen.getByLabelText('Dirección del servidor');
    await userEvent.clear(campo);
    await userEvent.type(campo, ' HTTPS://Ondal.Example:443/Api// ');
    await userEvent.type(screen.getByLabelText('Usuario'), 'ana');
    await userEvent.type(screen.getByLabelText('Contraseña'), 'x');
    await userEvent.click(screen.getByRole('button', { name: 'Vincular cuenta' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(SIN_GUION);
    const ultimo = guardados().at(-1)!;
    expect(ultimo).toMatchObject({ servidor: 'https://ondal.example/Api', token: '', usuario: '', fuente: 'local' });
  });

  it('una dirección con un espacio de más se dice en español al vincular, como al aplicarla, y no se usa', async () => {
    montarCentro(ajustesDe({ token: 'viejo', usuario: 'u', fuente: 'local' }));
    await irA('Cuenta Ondal');
    await userEvent.click(screen.getByRole('button', { name: 'Cerrar sesión' }));
    await screen.findByText('Sesión cerrada. Puedes vincular otra cuenta cuando quieras.');
    const campo = screen.getByLabelText('Dirección del servidor');
    await userEvent.clear(campo);
    await userEvent.type(campo, 'http://127.0.0.1: 34161');
    await userEvent.type(screen.getByLabelText('Usuario'), 'ana');
    await userEvent.type(screen.getByLabelText('Contraseña'), 'x');
    const antes = guardados().length;
    await userEvent.click(screen.getByRole('button', { name: 'Vincular cuenta' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      /^Escribe una dirección válida, por ejemplo https:\/\/ondal\.rukcantarel\.com$/,
    );
    expect(guardados()).toHaveLength(antes);
    expect(shellFalso.llamadasDe('ondal_entrar')).toHaveLength(0);
  });

  it('vincular por token guarda el perfil solo después de la comprobación', async () => {
    const pruebas = shellFalso.retener('ondal_probar');
    const { registro } = montarCentro();
    await irA('Cuenta Ondal');
    await userEvent.click(screen.getByRole('button', { name: /Token de dispositivo/ }));
    await userEvent.type(screen.getByLabelText('Token del dispositivo'), '  tok-1  ');
    await userEvent.click(screen.getByRole('button', { name: 'Vincular cuenta' }));
    expect(pruebas[0].args).toEqual({ servidor: 'https://ondal.rukcantarel.com', token: 'tok-1' });
    expect(guardados()).toHaveLength(0);
    await act(() => pruebas[0].resolver({ usuario: 'bar1', nombre: 'Bar La Esquina', rol: 'bar', creditos: 20000 }));
    expect(await screen.findByText('Cuenta vinculada. Tu catálogo se está actualizando.')).toBeInTheDocument();
    expect(guardados()[0]).toMatchObject({ token: 'tok-1', nombre: 'Bar La Esquina', rol: 'bar', fuente: 'servidor' });
    expect(registro.creditos).toEqual([20000]);
    expect(screen.getByRole('heading', { name: 'Bar La Esquina' })).toBeInTheDocument();
    expect(within(nav()).getByRole('button', { name: /Descargas sin internet/ })).toBeInTheDocument();
  });
});

describe('volumen', () => {
  it('mover el control no guarda; soltarlo guarda centésimas; restablecer descarta lo no aplicado', async () => {
    montarCentro(ajustesDe({ volumen: 0.5 }));
    await irA('Reproducción');
    const control = screen.getByRole('slider', { name: 'Volumen de reproducción' });
    fireEvent.change(control, { target: { value: '37' } });
    expect(estado()).toHaveTextContent('Volumen sin aplicar');
    expect(guardados()).toHaveLength(0);
    fireEvent.pointerUp(control);
    await waitFor(() => expect(guardados()).toHaveLength(1));
    expect(guardados()[0].volumen).toBe(0.37);

    fireEvent.change(control, { target: { value: '12' } });
    await irA('Operación');
    await userEvent.click(screen.getByRole('button', { name: 'Restablecer preferencias' }));
    expect(await screen.findByText('Preferencias de sonido y apariencia restablecidas.')).toBeInTheDocument();
    await irA('Reproducción');
    expect(screen.getByRole('slider', { name: 'Volumen de reproducción' })).toHaveValue('90');
    expect(guardados().map((a) => a.volumen)).toEqual([0.37, 0.9]);
  });

  it('un valor sin soltar se guarda al cerrar la pantalla', async () => {
    const { cerrar } = montarCentro(ajustesDe({ volumen: 0.5 }));
    await irA('Reproducción');
    fireEvent.change(screen.getByRole('slider', { name: 'Volumen de reproducción' }), { target: { value: '64' } });
    act(() => cerrar());
    await waitFor(() => expect(guardados()).toHaveLength(1));
    expect(guardados()[0].volumen).toBe(0.64);
  });
});
