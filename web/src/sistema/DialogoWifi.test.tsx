import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { tecladoPredeterminado } from '../teclado/teclas';
import type { EstadoWifi, Red } from '../tipos/sistema';
import { DialogoWifi } from './DialogoWifi';

const red = (ssid: string, extra: Partial<Red> = {}): Red => ({
  ssid,
  bssid: `${ssid}-AP`,
  senal: 70,
  seguridad: 'WPA2',
  protegida: true,
  empresarial: false,
  actual: false,
  interfaz: 'wlan0',
  ...extra,
});

const estado = (redes: Red[], extra: Partial<EstadoWifi> = {}): EstadoWifi => {
  const actual = redes.find((r) => r.actual);
  return {
    ok: true,
    activo: true,
    permiso: true,
    sistema: 'linux',
    ssid: actual?.ssid ?? '',
    interfaz: actual?.interfaz ?? redes[0]?.interfaz ?? '',
    redes,
    ...extra,
  };
};

const LISTA = [
  red('Casa', { actual: true, senal: 90 }),
  red('Bar', { bssid: 'AA:01', senal: 30 }),
  red('Bar', { bssid: 'AA:02', senal: 50, interfaz: 'wlan1' }),
  red('Libre', { protegida: false, seguridad: 'Abierta' }),
  red('Oficina', { seguridad: 'WPA2 802.1X', empresarial: true }),
];

function montar() {
  render(
    <>
      <button type="button">antes</button>
      <DialogoWifi teclado={tecladoPredeterminado()} />
    </>,
  );
  screen.getByRole('button', { name: 'antes' }).focus();
}

async function abrir() {
  await userEvent.click(screen.getByRole('button', { name: 'Redes Wi-Fi del dispositivo' }));
  await act(shellFalso.esperar);
  return screen.getByRole('dialog', { name: /Wi-Fi/ });
}

const filas = (d: HTMLElement) => within(within(d).getByRole('list', { name: 'Redes disponibles' })).getAllByRole('button');

beforeEach(() => shellFalso.reiniciar());

describe('diálogo Wi-Fi', () => {
  it.each([
    {
      caso: 'conectado',
      respuesta: estado(LISTA),
      titulo: 'Casa',
      adaptador: 'Adaptador wlan0',
      activar: false,
      vacio: false,
    },
    {
      caso: 'radio apagado, sin redes',
      respuesta: estado([], { activo: false }),
      titulo: 'Wi-Fi desactivado',
      adaptador: 'Redes de este dispositivo',
      activar: true,
      vacio: true,
    },
    {
      caso: 'sin conexión',
      respuesta: estado([red('Bar', { interfaz: 'wlp2s0' })]),
      titulo: 'Sin conexión Wi-Fi',
      adaptador: 'Adaptador wlp2s0',
      activar: false,
      vacio: false,
    },
  ])('estado: $caso', async ({ respuesta, titulo, adaptador, activar, vacio }) => {
    shellFalso.responder('wifi_operacion', respuesta);
    montar();
    const d = await abrir();
    expect(d.querySelector('.wifi-estado strong')).toHaveTextContent(titulo);
    expect(within(d).getByText(adaptador)).toBeInTheDocument();
    expect(within(d).queryByRole('button', { name: 'Activar Wi-Fi' }) !== null).toBe(activar);
    expect(
      within(d).queryByText('No se detectaron redes. Acércate al punto de acceso o vuelve a buscar.') !== null,
    ).toBe(vacio);
    expect(within(d).queryByText('Se necesita permiso para detectar redes')).toBeNull();
    expect(shellFalso.llamadasDe('wifi_operacion').map((l) => l.args)).toEqual([{ accion: 'wifi' }]);
  });

  it('mientras consulta: el aviso, sin cerrar con Escape ni con el botón; sin nmcli, el error y sin estado', async () => {
    const retenidas = shellFalso.retener('wifi_operacion');
    const alTeclear = vi.fn();
    window.addEventListener('keydown', alTeclear);
    montar();
    const d = await abrir();
    expect(within(d).getByText('Consultando el adaptador…')).toBeInTheDocument();
    expect(within(d).getByRole('button', { name: 'Cerrar redes Wi-Fi' })).toHaveAttribute('aria-disabled', 'true');
    expect(within(d).getByRole('button', { name: 'Actualizar redes' })).toHaveAttribute('aria-disabled', 'true');
    expect(within(d).getByRole('button', { name: 'Ajustes de red del sistema ↗' })).toBeEnabled();
    // the busy close button keeps the focus: the keys do not drop to the page's body
    expect(within(d).getByRole('button', { name: 'Cerrar redes Wi-Fi' })).toHaveFocus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(alTeclear).not.toHaveBeenCalled();
    window.removeEventListener('keydown', alTeclear);

    await act(() => retenidas[0].rechazar('Instala NetworkManager (nmcli) o abre los ajustes de red del sistema.'));
    expect(within(d).getByRole('alert')).toHaveTextContent(
      'Instala NetworkManager (nmcli) o abre los ajustes de red del sistema.',
    );
    expect(d.querySelector('.wifi-estado')).toBeNull();
    expect(within(d).getByRole('button', { name: 'Cerrar redes Wi-Fi' })).toHaveFocus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Redes Wi-Fi del dispositivo' })).toBeInTheDocument();
  });

  it('filas: la actual deshabilitada y "Conectada"; dos puntos de un nombre se marcan juntos y va el bssid elegido', async () => {
    shellFalso.responder('wifi_operacion', (a: Record<string, unknown>) =>
      a.accion === 'conectar' ? { ...estado(LISTA), conectado: true } : estado(LISTA),
    );
    montar();
    const d = await abrir();
    const f = filas(d);
    expect(f).toHaveLength(5);
    expect(f[0]).toBeDisabled();
    expect(f[0]).toHaveTextContent('Conectada · 90%');
    expect(f[1]).toHaveTextContent('WPA2 · 30%');
    expect(f[1].querySelector('.bi-wifi-1')).not.toBeNull();
    expect(f[2].querySelector('.bi-wifi-2')).not.toBeNull();
    expect(f[0].querySelector('.bi-wifi')).not.toBeNull();

    await userEvent.click(f[2]);
    expect(f[1]).toHaveClass('elegida');
    expect(f[2]).toHaveClass('elegida');
    expect(within(d).getByRole('heading', { name: 'Conectar a Bar' })).toBeInTheDocument();
    const campo = within(d).getByLabelText('Contraseña de la red Wi-Fi');
    expect(campo).toHaveFocus();
    expect(campo).toHaveAttribute('type', 'password');
    const conectar = within(d).getByRole('button', { name: 'Conectar a la red' });
    expect(conectar).toBeDisabled();
    await userEvent.click(within(d).getByRole('button', { name: 'Mostrar contraseña' }));
    expect(campo).toHaveAttribute('type', 'text');
    await userEvent.type(campo, 'clave:9');
    expect(conectar).toBeEnabled();
    await userEvent.click(conectar);
    await act(shellFalso.esperar);
    expect(shellFalso.llamadasDe('wifi_operacion').map((l) => l.args)).toEqual([
      { accion: 'wifi' },
      { accion: 'conectar', ssid: 'Bar', bssid: 'AA:02', clave: 'clave:9' },
      { accion: 'wifi' },
    ]);
    expect(within(d).getByText('Conectado a Bar')).toBeInTheDocument();
    expect(d.querySelector('.wifi-formulario')).toBeNull();
  });

  it.each([
    { caso: 'abierta: se conecta de inmediato con clave vacía', ssid: 'Libre', campo: false, boton: true },
    { caso: 'empresarial: sólo el aviso', ssid: 'Oficina', campo: false, boton: false },
  ])('formulario, red $caso', async ({ ssid, campo, boton }) => {
    shellFalso.responder('wifi_operacion', estado(LISTA));
    montar();
    const d = await abrir();
    await userEvent.click(filas(d).find((f) => f.textContent?.includes(ssid))!);
    expect(within(d).queryByLabelText('Contraseña de la red Wi-Fi') !== null).toBe(campo);
    expect(within(d).queryByRole('button', { name: 'Conectar a la red' }) !== null).toBe(boton);
    if (boton) {
      expect(within(d).getByText('Esta red es abierta.')).toBeInTheDocument();
      await userEvent.click(within(d).getByRole('button', { name: 'Conectar a la red' }));
      expect(shellFalso.llamadasDe('wifi_operacion')[1].args).toEqual({
        accion: 'conectar',
        ssid,
        bssid: `${ssid}-AP`,
        clave: '',
      });
    } else {
      expect(within(d).getByText('Configura esta red empresarial desde los ajustes del sistema.')).toBeInTheDocument();
    }
  });

  it('una conexión fallida deja el formulario y la clave; la clave se teclea en pantalla', async () => {
    shellFalso.responder('wifi_operacion', (a: Record<string, unknown>) => {
      if (a.accion === 'conectar') throw 'La red ya no está al alcance. Actualiza la lista.';
      return estado(LISTA);
    });
    montar();
    const d = await abrir();
    await userEvent.click(filas(d)[1]);
    const teclas = within(d).getByRole('group', { name: 'Teclado en pantalla' });
    await userEvent.click(within(teclas).getByRole('button', { name: 'Mayús' }));
    await userEvent.click(within(teclas).getByRole('button', { name: 'Q' }));
    await userEvent.click(within(teclas).getByRole('button', { name: '123 #' }));
    await userEvent.click(within(teclas).getByRole('button', { name: '7' }));
    await userEvent.click(within(teclas).getByRole('button', { name: '@' }));
    await userEvent.click(within(teclas).getByRole('button', { name: 'Borrar' }));
    const campo = within(d).getByLabelText('Contraseña de la red Wi-Fi');
    expect(campo).toHaveValue('Q7');
    await userEvent.click(within(d).getByRole('button', { name: 'Conectar a la red' }));
    await act(shellFalso.esperar);
    expect(within(d).getByRole('alert')).toHaveTextContent('La red ya no está al alcance. Actualiza la lista.');
    expect(within(d).getByLabelText('Contraseña de la red Wi-Fi')).toHaveValue('Q7');
  });

  it('con flechas y la tecla de aceptar solamente: elegir una red, teclear y conectar', async () => {
    shellFalso.responder('wifi_operacion', (a: Record<string, unknown>) =>
      a.accion === 'conectar' ? { ...estado(LISTA), conectado: true } : estado(LISTA),
    );
    montar();
    const boton = screen.getByRole('button', { name: 'Redes Wi-Fi del dispositivo' });
    boton.focus();
    fireEvent.keyDown(boton, { key: 'Enter' });
    fireEvent.click(boton);
    await act(shellFalso.esperar);
    const d = screen.getByRole('dialog');
    const abajo = () => fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    // Close button, then the rows (the current one is disabled and skipped).
    expect(within(d).getByRole('button', { name: 'Cerrar redes Wi-Fi' })).toHaveFocus();
    abajo();
    expect(filas(d)[1]).toHaveFocus();
    fireEvent.click(document.activeElement!);
    const campo = within(d).getByLabelText('Contraseña de la red Wi-Fi');
    expect(campo).toHaveFocus();
    abajo();
    abajo();
    expect(document.activeElement).toHaveTextContent('q');
    fireEvent.click(document.activeElement!);
    expect(campo).toHaveValue('q');
    // Among the keys the arrows go by position, which jsdom does not lay out.
    fireEvent.click(within(d).getByRole('button', { name: 'Conectar a la red' }));
    await act(shellFalso.esperar);
    expect(shellFalso.llamadasDe('wifi_operacion')[1].args).toMatchObject({ accion: 'conectar', clave: 'q' });
  });

  it('el fallo de los ajustes del sistema va a la línea de error', async () => {
    shellFalso.responder('wifi_operacion', estado(LISTA));
    shellFalso.fallar('wifi_ajustes_sistema', 'No se encontró un panel de configuración de redes. Instala NetworkManager o abre los ajustes de tu escritorio.');
    montar();
    const d = await abrir();
    await userEvent.click(within(d).getByRole('button', { name: 'Ajustes de red del sistema ↗' }));
    await act(shellFalso.esperar);
    expect(within(d).getByRole('alert')).toHaveTextContent(/^No se encontró un panel de configuración de redes\./);
  });
});
