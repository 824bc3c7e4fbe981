import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { olvidarBaseMedios } from '../reproductor/medios';
import { ajustesDe } from '../pruebas/arnesAjustes';
import { agregarImportados, ERROR_MAXIMO_ANUNCIOS } from './listaPublicidad';
import { TarjetaPublicidad } from './TarjetaPublicidad';
import type { AjustesParciales, Publicidad } from '../tipos/ajustes';

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 20_000 });

const anuncio = (id: string, titulo = ''): Publicidad => ({ id, ruta: `/datos/publicidad/${id}.png`, titulo, subtitulo: '', activo: true });
const varios = (n: number) => Array.from({ length: n }, (_, i) => anuncio(`a${i}`));

beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  shellFalso.responder('stream_base', 'http://127.0.0.1:40000/t');
});

describe('agregarImportados', () => {
  it('añade en orden, sin repetir ids de la lista ni del propio lote', () => {
    const r = agregarImportados([anuncio('x'), anuncio('y')], [anuncio('z'), anuncio('x'), anuncio('w'), anuncio('z')]);
    expect(r.map((p) => p.id)).toEqual(['x', 'y', 'z', 'w']);
  });

  it.each([
    [28, 2, true],
    [29, 2, false],
    [30, 0, true],
    [29, 1, true],
  ])('%i en la lista más %i nuevos: se acepta = %s', (antes, nuevos, acepta) => {
    const importados = Array.from({ length: nuevos }, (_, i) => anuncio(`n${i}`));
    const intento = () => agregarImportados(varios(antes), importados);
    if (acepta) expect(intento()).toHaveLength(antes + nuevos);
    else expect(intento).toThrow(ERROR_MAXIMO_ANUNCIOS);
  });
});

function montar(publicidades: Publicidad[] | undefined, onGuardar = vi.fn(async (_p: AjustesParciales) => {})) {
  const ajustes = ajustesDe();
  if (publicidades) ajustes.publicidades = publicidades;
  render(<TarjetaPublicidad ajustes={ajustes} onGuardar={onGuardar} />);
  return onGuardar;
}

describe('TarjetaPublicidad', () => {
  it('con 30 anuncios no se puede cargar; con 29, dos más fallan y no se guarda nada', async () => {
    montar(varios(30));
    expect(screen.getByRole('button', { name: 'Cargar imágenes' })).toHaveAttribute('aria-disabled', 'true');
  });

  it('29 + 2 imágenes: el texto del límite, lista y ajustes intactos', async () => {
    shellFalso.responder('plugin:dialog|open', ['/fotos/1.png', '/fotos/2.png']);
    shellFalso.responder('publicidad_importar', [anuncio('n1'), anuncio('n2')]);
    const onGuardar = montar(varios(29));
    await userEvent.click(screen.getByRole('button', { name: 'Cargar imágenes' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(ERROR_MAXIMO_ANUNCIOS);
    expect(onGuardar).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: 'Tu carrusel · 29 imágenes' })).toBeInTheDocument();
  });

  it('importar una imagen ya presente no la duplica y guarda también las ediciones pendientes', async () => {
    shellFalso.responder('plugin:dialog|open', '/fotos/repetida.png');
    shellFalso.responder('publicidad_importar', [anuncio('b')]);
    const onGuardar = montar([anuncio('a'), anuncio('b')]);
    await userEvent.type(screen.getAllByLabelText('Título')[0], 'Promo 2x1');
    expect(screen.getByRole('button', { name: 'Guardar anuncios · cambios pendientes' })).not.toHaveAttribute('aria-disabled');
    await userEvent.click(screen.getByRole('button', { name: 'Cargar imágenes' }));
    expect(shellFalso.llamadasDe('publicidad_importar')[0].args).toEqual({ rutas: ['/fotos/repetida.png'] });
    expect(await screen.findByText('Imágenes importadas y guardadas.')).toBeInTheDocument();
    const guardado = onGuardar.mock.calls[0][0].publicidades!;
    expect(guardado.map((p) => [p.id, p.titulo])).toEqual([
      ['a', 'Promo 2x1'],
      ['b', ''],
    ]);
    expect(screen.getByRole('button', { name: 'Guardar anuncios' })).toHaveAttribute('aria-disabled', 'true');
  });

  it('las ediciones se quedan en la tarjeta hasta «Guardar anuncios»; un fallo las conserva', async () => {
    let falla = true;
    const onGuardar = vi.fn(async (_p: AjustesParciales) => {
      if (falla) throw 'sin espacio';
    });
    montar([anuncio('a', 'Uno'), anuncio('b', 'Dos')], onGuardar);
    await userEvent.click(screen.getByRole('button', { name: 'Bajar anuncio 1' }));
    await userEvent.click(screen.getAllByRole('checkbox', { name: /Activo/ })[1]);
    expect(screen.getAllByLabelText('Título').map((e) => (e as HTMLInputElement).value)).toEqual(['Dos', 'Uno']);
    expect(onGuardar).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole('button', { name: 'Guardar anuncios · cambios pendientes' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('sin espacio');
    expect(screen.getByRole('button', { name: 'Guardar anuncios · cambios pendientes' })).not.toHaveAttribute('aria-disabled');

    falla = false;
    await userEvent.click(screen.getByRole('button', { name: 'Guardar anuncios · cambios pendientes' }));
    expect(await screen.findByText('Anuncios guardados.')).toBeInTheDocument();
    expect(onGuardar.mock.calls[1][0].publicidades!.map((p) => [p.id, p.activo])).toEqual([
      ['b', true],
      ['a', false],
    ]);
  });

  it('el título se corta en 100 caracteres y el subtítulo en 160', async () => {
    montar([anuncio('a')]);
    expect(screen.getByLabelText('Título')).toHaveAttribute('maxLength', '100');
    expect(screen.getByLabelText('Subtítulo')).toHaveAttribute('maxLength', '160');
  });

  it('el tiempo por imagen se guarda como número; cancelar el selector no cambia nada', async () => {
    shellFalso.responder('plugin:dialog|open', null);
    const onGuardar = montar(undefined);
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Tiempo por imagen' }), '15');
    await waitFor(() => expect(onGuardar).toHaveBeenCalledWith({ publicidadIntervalo: 15 }));
    await userEvent.click(screen.getByRole('button', { name: 'Cargar imágenes' }));
    await act(async () => {});
    expect(shellFalso.llamadasDe('publicidad_importar')).toHaveLength(0);
    expect(onGuardar).toHaveBeenCalledTimes(1);
  });
});
