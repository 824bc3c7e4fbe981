import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { EVENTO_ABRIR_PERMISOS, eventoEmitir } from '../comun/eventos';
import type { Ajustes } from '../tipos/ajustes';
import type { EstadoPermisos } from '../tipos/sistema';
import { DialogoPermisos, TEXTO_NEGADO_ANTES, permisosEquipo } from './DialogoPermisos';

const CLAVES = permisosEquipo.map((p) => p.clave);
const todos = (estado: string): EstadoPermisos => Object.fromEntries(CLAVES.map((c) => [c, estado])) as EstadoPermisos;
const LINUX = todos('no_aplica');

const ajustes = (parcial: Partial<Ajustes> = {}): Ajustes => ({ ...ajustesPredeterminados(), ...parcial });

function montar(a: Ajustes | null, onGuardar = vi.fn(async () => {})) {
  const r = render(
    <>
      <button type="button">antes</button>
      <DialogoPermisos ajustes={a} onGuardar={onGuardar} />
    </>,
  );
  return { ...r, onGuardar };
}

const pedidos = (accion: string) => shellFalso.llamadasDe('permisos_operacion').filter((l) => l.args.accion === accion);
const dialogo = () => screen.getByRole('dialog', { name: /Permisos del equipo/ });
const botones = () => within(dialogo()).getAllByRole('button').map((b) => b.textContent?.trim() || b.getAttribute('aria-label'));

beforeEach(() => shellFalso.reiniciar());

describe('comprobación automática', () => {
  it.each([
    ['Linux: todo "no_aplica"', LINUX, false],
    ['un "denegado" entre "concedido"', { ...todos('concedido'), camara: 'denegado' }, true],
    ['nada negado', todos('concedido'), false],
  ] as const)('%s', async (_caso, respuesta, abre) => {
    shellFalso.responder('permisos_operacion', respuesta);
    const { onGuardar, rerender } = montar(null);
    await act(shellFalso.esperar);
    expect(pedidos('permisos_estado')).toHaveLength(0);

    rerender(
      <>
        <button type="button">antes</button>
        <DialogoPermisos ajustes={ajustes()} onGuardar={onGuardar} />
      </>,
    );
    await act(shellFalso.esperar);
    expect(pedidos('permisos_estado')).toHaveLength(1);
    if (abre) {
      expect(within(dialogo()).getByRole('button', { name: 'Permitir todo (1)' })).toBeInTheDocument();
      expect(within(dialogo()).getByRole('button', { name: 'Ahora no' })).toBeInTheDocument();
      expect(onGuardar).not.toHaveBeenCalled();
    } else {
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(onGuardar).toHaveBeenCalledExactlyOnceWith({ permisosPreguntados: true });
    }
    // A new copy of the same settings (any other change) asks nothing again in this mount.
    rerender(
      <>
        <button type="button">antes</button>
        <DialogoPermisos ajustes={ajustes({ volumen: 0.3 })} onGuardar={onGuardar} />
      </>,
    );
    await act(shellFalso.esperar);
    expect(pedidos('permisos_estado')).toHaveLength(1);
  });

  it('ya preguntado: ninguna petición; una comprobación fallida no guarda nada y deja el diálogo cerrado', async () => {
    shellFalso.responder('permisos_operacion', LINUX);
    const uno = montar(ajustes({ permisosPreguntados: true }));
    await act(shellFalso.esperar);
    expect(pedidos('permisos_estado')).toHaveLength(0);
    uno.unmount();

    shellFalso.fallar('permisos_operacion', 'Operación de permisos inválida');
    const { onGuardar } = montar(ajustes());
    await act(shellFalso.esperar);
    expect(pedidos('permisos_estado')).toHaveLength(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onGuardar).not.toHaveBeenCalled();
  });
});

describe('abierto por el evento', () => {
  it('en Linux: "Permitir" hasta la respuesta, luego "No aplica" en cada fila y sólo ajustes y "Listo"', async () => {
    const retenidas = shellFalso.retener('permisos_operacion');
    montar(ajustes({ permisosPreguntados: true }));
    screen.getByRole('button', { name: 'antes' }).focus();
    act(() => eventoEmitir(EVENTO_ABRIR_PERMISOS));
    expect(within(dialogo()).getAllByRole('button', { name: 'Permitir' })).toHaveLength(7);
    expect(document.activeElement).toBe(within(dialogo()).getByRole('button', { name: 'Cerrar' }));

    await act(() => retenidas[0].resolver(LINUX));
    expect(within(dialogo()).getAllByText('No aplica')).toHaveLength(7);
    expect(dialogo().querySelectorAll('li.no_aplica')).toHaveLength(7);
    expect(botones()).toEqual(['Cerrar', 'Abrir ajustes de la app ↗', 'Listo']);

    await userEvent.click(within(dialogo()).getByRole('button', { name: 'Listo' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'antes' }));
  });

  it('Escape mientras se pide un permiso deja el diálogo abierto; un permiso negado antes explica qué hacer', async () => {
    shellFalso.responder('permisos_operacion', { ...todos('concedido'), ubicacion: 'denegado', bluetooth: 'denegado' });
    const { onGuardar } = montar(ajustes({ permisosPreguntados: true }));
    act(() => eventoEmitir(EVENTO_ABRIR_PERMISOS));
    await act(shellFalso.esperar);
    expect(within(dialogo()).getByRole('button', { name: 'Permitir todo (2)' })).toBeInTheDocument();

    const retenidas = shellFalso.retener('permisos_operacion');
    await userEvent.click(within(dialogo()).getAllByRole('button', { name: 'Permitir' })[0]);
    expect(within(dialogo()).getByRole('button', { name: 'Pidiendo…' })).toHaveAttribute('aria-disabled', 'true');
    expect(within(dialogo()).getByRole('button', { name: 'Cerrar' })).toHaveAttribute('aria-disabled', 'true');
    expect(within(dialogo()).getByRole('button', { name: 'Ahora no' })).toHaveAttribute('aria-disabled', 'true');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(dialogo()).toBeInTheDocument();

    expect(retenidas[0].args).toEqual({ accion: 'permiso_pedir', permiso: 'ubicacion' });
    await act(() => retenidas[0].resolver({ ...todos('concedido'), ubicacion: 'denegado', bluetooth: 'denegado' }));
    expect(within(dialogo()).getByRole('alert')).toHaveTextContent(TEXTO_NEGADO_ANTES);

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    // Already asked: closing saves nothing.
    expect(onGuardar).not.toHaveBeenCalled();
  });

  it('"Permitir todo" pide, uno tras otro, los que se mostraban sin conceder', async () => {
    let estados: EstadoPermisos = { ...LINUX, camara: 'denegado', microfono: 'concedido', notificaciones: 'denegado' };
    shellFalso.responder('permisos_operacion', (a: Record<string, unknown>) => {
      if (a.accion === 'permiso_pedir') estados = { ...estados, [a.permiso as string]: 'concedido' };
      return estados;
    });
    const { onGuardar } = montar(ajustes());
    await act(shellFalso.esperar);
    await userEvent.click(within(dialogo()).getByRole('button', { name: 'Permitir todo (2)' }));
    await act(shellFalso.esperar);
    expect(pedidos('permiso_pedir').map((l) => l.args.permiso)).toEqual(['camara', 'notificaciones']);
    expect(within(dialogo()).getAllByText('Concedido')).toHaveLength(3);
    await userEvent.click(within(dialogo()).getByRole('button', { name: 'Listo' }));
    expect(onGuardar).toHaveBeenCalledExactlyOnceWith({ permisosPreguntados: true });
  });
});
