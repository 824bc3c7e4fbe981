import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesDe } from '../pruebas/arnesAjustes';
import { EVENTO_PORTADAS_LIMPIADAS, eventoEscuchar } from '../comun/eventos';
import { olvidarBaseMedios } from '../reproductor/medios';
import type { AjustesParciales } from '../tipos/ajustes';
import type { Portada } from '../tipos/portadas';
import { TarjetaPortadas } from './TarjetaPortadas';

const portada: Portada = {
  ruta: '/c/portadas-online/0123456789abcdef.jpg', titulo: 'Ana Lucía', artista: 'Ana Lucía', tipo: 'artista',
  fuente: 'Wikimedia Commons', pagina: 'https://commons.wikimedia.org/wiki/File%3AA.jpg', autor: 'Fotógrafo Uno',
  licencia: 'CC BY-SA 4.0', licenciaUrl: 'https://creativecommons.org/licenses/by-sa/4.0',
};
const esperar = () => act(() => shellFalso.esperar());
const boton = (nombre: string | RegExp) => screen.getByRole('button', { name: nombre });
const mensaje = () => document.querySelector('.aj-mensaje')?.textContent?.trim();

let estado = { imagenes: 3, bytes: 5 * 1_048_576 + 100_000, esperaSegundos: 0 };
beforeEach(() => {
  shellFalso.reiniciar();
  olvidarBaseMedios();
  estado = { imagenes: 3, bytes: 5 * 1_048_576 + 100_000, esperaSegundos: 0 };
  shellFalso.responder('portadas_estado', () => estado);
  shellFalso.responder('stream_base', 'http://127.0.0.1:4321/tok');
});

function montar(portadasOnline = true, onGuardar = vi.fn(async (_p: AjustesParciales) => {})) {
  render(<TarjetaPortadas ajustes={ajustesDe({ portadasOnline })} onGuardar={onGuardar} />);
  return onGuardar;
}

describe('TarjetaPortadas', () => {
  it('muestra lo guardado; limpiar vacía, avisa a las pantallas y vuelve a leer', async () => {
    montar();
    await esperar();
    expect(document.getElementById('portadas-imagenes')).toHaveTextContent('3 imágenes guardadas');
    expect(document.getElementById('portadas-megas')).toHaveTextContent(
      '5.1 MB · Se reutilizan sin conexión · Límite de 150 MB');
    expect(screen.queryByText(/El proveedor pidió una pausa/)).toBeNull();

    let limpiadas = 0;
    const dejar = eventoEscuchar(EVENTO_PORTADAS_LIMPIADAS, () => limpiadas++);
    const limpieza = shellFalso.retener('portadas_limpiar');
    fireEvent.click(boton('Limpiar caché de portadas'));
    await esperar();
    expect(boton('Limpiar caché de portadas')).toHaveAttribute('aria-disabled', 'true');
    expect(boton('Consultando…')).toHaveAttribute('aria-disabled', 'true');
    estado = { imagenes: 0, bytes: 0, esperaSegundos: 40 };
    await act(() => limpieza[0].resolver(null));
    await esperar();
    dejar();
    expect(limpiadas).toBe(1);
    expect(mensaje()).toBe('Caché de imágenes eliminada.');
    expect(document.getElementById('portadas-imagenes')).toHaveTextContent('0 imágenes guardadas');
    expect(boton('Limpiar caché de portadas')).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByText(/El proveedor pidió una pausa/)).toBeInTheDocument();
  });

  it('un fallo deja las cifras de antes y muestra su texto', async () => {
    shellFalso.fallar('portadas_limpiar', 'Servicio de portadas ocupado');
    montar();
    await esperar();
    fireEvent.click(boton('Limpiar caché de portadas'));
    await esperar();
    expect(screen.getByRole('alert')).toHaveTextContent('Servicio de portadas ocupado');
    expect(document.getElementById('portadas-imagenes')).toHaveTextContent('3 imágenes guardadas');
    expect(shellFalso.llamadasDe('portadas_estado')).toHaveLength(1);
  });

  it('la prueba va directo al comando con los textos recortados y muestra el resultado', async () => {
    shellFalso.responder('portada_buscar', ({ artista }: Record<string, unknown>) => (artista === '' ? null : portada));
    montar();
    await esperar();
    fireEvent.change(screen.getByLabelText('Artista'), { target: { value: '  Ana Lucía ' } });
    fireEvent.change(screen.getByLabelText('Álbum (opcional)'), { target: { value: ' Mar y sol ' } });
    fireEvent.click(boton('Buscar portada o foto'));
    await esperar();
    expect(shellFalso.llamadasDe('portada_buscar')[0].args).toEqual({ artista: 'Ana Lucía', album: 'Mar y sol' });
    expect(mensaje()).toBe('Imagen encontrada y guardada.');
    const img = screen.getByRole('img', { name: 'Ana Lucía' });
    expect(img.getAttribute('src')).toBe('http://127.0.0.1:4321/tok//c/portadas-online/0123456789abcdef.jpg');
    expect(screen.getByText('Foto del artista · Wikimedia Commons')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'CC BY-SA 4.0' })).toHaveAttribute('href', portada.licenciaUrl);
    expect(screen.getByRole('link', { name: 'Ver fuente ↗' })).toHaveAttribute('href', portada.pagina);

    fireEvent.change(screen.getByLabelText('Artista'), { target: { value: '   ' } });
    fireEvent.click(boton('Buscar portada o foto'));
    await esperar();
    expect(shellFalso.llamadasDe('portada_buscar')[1].args.artista).toBe('');
    expect(mensaje()).toBe('No hay una imagen con coincidencia suficiente. Se usará la portada predeterminada.');
    expect(screen.queryByRole('img')).toBeNull();
  });

  it('con las portadas apagadas la prueba no se puede usar y limpiar sí; el interruptor guarda', async () => {
    const onGuardar = montar(false);
    await esperar();
    expect(boton('Buscar portada o foto')).toBeDisabled();
    expect(boton('Limpiar caché de portadas')).not.toHaveAttribute('aria-disabled');
    const interruptor = screen.getByRole('switch', { name: 'Buscar imágenes en Internet' });
    expect(interruptor).not.toBeChecked();
    fireEvent.click(interruptor);
    await esperar();
    expect(onGuardar).toHaveBeenCalledWith({ portadasOnline: true });
    expect(mensaje()).toBe('Búsqueda de portadas activada.');
  });

  it('sin cifras (portadas_estado falló) muestra cero y no deja limpiar', async () => {
    shellFalso.fallar('portadas_estado', 'x');
    montar();
    await esperar();
    expect(document.getElementById('portadas-imagenes')).toHaveTextContent('0 imágenes guardadas');
    expect(document.getElementById('portadas-megas')).toHaveTextContent(/^0\.0 MB/);
    expect(boton('Limpiar caché de portadas')).toHaveAttribute('aria-disabled', 'true');
  });
});
