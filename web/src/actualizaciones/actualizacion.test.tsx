import { useEffect } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { shellFalso } from '../pruebas/shellFalso';
import { dialogoApilar } from '../comun/usarDialogo';
import { reproductorPublicar } from '../reproductor/reproductorPagina';
import type { ConsultaVersion, Version } from '../tipos/version';
import { TarjetaActualizaciones } from '../ajustes/TarjetaActualizaciones';
import { CLAVE_AUTO_ACTUALIZAR, usarActualizacion, type EstadoActualizacion } from './usarActualizacion';
import { DialogoActualizacion } from './DialogoActualizacion';

// The update hook with its dialog and the settings card, over the fake bridge and fake timers:
// when the dialog opens by itself, what "Más tarde" silences, the night job, cancelling.

const oferta = (version = '1.3.0', extra: Partial<Version> = {}): Version => ({
  version,
  notas: ['Búsqueda más rápida.'],
  fecha: '2025-06-02',
  url: `https://ondal.rukcantarel.com/descargas/rukcantarel/RukCantarel-${version}.deb`,
  sha256: 'a'.repeat(64),
  tamano: 3_145_728,
  formato: 'deb',
  firma: 'f',
  ...extra,
});
const consulta = (disponible: Version | null): ConsultaVersion => ({
  versionActual: '1.2.1',
  plataforma: 'linux',
  arquitectura: 'x86_64',
  disponible,
});

// The hook's latest state, as the test reads it between steps.
const visto: { estado: EstadoActualizacion | null } = { estado: null };
function Banco({ activo = true }: { activo?: boolean }) {
  const estado = usarActualizacion(activo);
  useEffect(() => {
    visto.estado = estado;
  });
  return (
    <>
      <TarjetaActualizaciones {...estado} />
      <DialogoActualizacion estado={estado} skin="sotaval" />
    </>
  );
}

const avanzar = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));
// Settles a held call (its own wait is a timer, which is fake here).
const soltar = (hecho: Promise<void>) =>
  act(async () => {
    void hecho;
    await vi.advanceTimersByTimeAsync(0);
  });
const dialogo = () => document.querySelector('.act-panel');
const titulo = () => dialogo()?.querySelector('h2')?.textContent ?? null;
const llamadas = (cmd: string) => shellFalso.llamadasDe(cmd).length;
const boton = (nombre: string) => screen.getByRole('button', { name: nombre });

// Another dialog of the page, as the jukebox's confirmations show one.
const otroDialogo = () => dialogoApilar();

function nocturna(activa: boolean) {
  window.localStorage.setItem(CLAVE_AUTO_ACTUALIZAR, activa ? '1' : '0');
}

async function montar() {
  const r = render(<Banco />);
  await avanzar(0);
  return r;
}

beforeEach(() => {
  shellFalso.reiniciar();
  window.localStorage.clear();
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
  vi.setSystemTime(new Date(2026, 0, 10, 14, 0, 0));
  shellFalso.responder('plugin:app|version', '1.2.1');
  shellFalso.responder('version_cancelar', null);
  shellFalso.responder('version_instalar', { instaladorAbierto: true });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('apertura por sí solo', () => {
  it('con una oferta, el diálogo se abre a los 2.5 s de activarse', async () => {
    shellFalso.responder('version_comprobar', consulta(oferta()));
    await montar();
    await avanzar(2_499);
    expect(llamadas('version_comprobar')).toBe(0);
    await avanzar(1);
    expect(titulo()).toBe('Nueva versión disponible');
    expect(dialogo()).toHaveTextContent('RukCantarel 1.3.0');
    expect(dialogo()).toHaveTextContent('Versión instalada · 1.2.1');
    expect(dialogo()).toHaveTextContent('Descarga · 3.0 MB · linux');
    // The title says it once; the status line does not say it again.
    expect(dialogo()!.textContent!.split('Nueva versión disponible')).toHaveLength(2);
    expect(document.activeElement).toBe(boton('Cerrar actualización'));
  });

  it('otro diálogo pospone la comprobación 15 s a la vez, y luego la apertura cada 1.5 s', async () => {
    const pendientes = shellFalso.retener('version_comprobar');
    let quitar = otroDialogo();
    await montar();
    await avanzar(2_500 + 15_000);
    expect(pendientes).toHaveLength(0);
    quitar();
    await avanzar(15_000);
    expect(pendientes).toHaveLength(1);
    // The answer arrives while another dialog shows: the opening waits for it to go.
    quitar = otroDialogo();
    await soltar(pendientes[0].resolver(consulta(oferta())));
    await avanzar(3_000);
    expect(dialogo()).toBeNull();
    quitar();
    await avanzar(1_500);
    expect(titulo()).toBe('Nueva versión disponible');
  });

  it('«Más tarde» calla esa versión en las comprobaciones de cada 6 h; una más nueva o el botón lo abren', async () => {
    let ofrecida = oferta('1.3.0');
    shellFalso.responder('version_comprobar', () => consulta(ofrecida));
    await montar();
    await avanzar(2_500);
    fireEvent.click(boton('Más tarde'));
    expect(dialogo()).toBeNull();

    await avanzar(21_600_000);
    expect(llamadas('version_comprobar')).toBe(2);
    expect(dialogo()).toBeNull();
    expect(document.querySelector('#aj-actualizaciones')).toHaveTextContent('Nueva versión disponible.');

    fireEvent.click(boton('Comprobar actualizaciones'));
    await avanzar(0);
    expect(titulo()).toBe('Nueva versión disponible');
    fireEvent.click(boton('Más tarde'));

    ofrecida = oferta('1.3.1');
    await avanzar(21_600_000);
    expect(dialogo()).toHaveTextContent('RukCantarel 1.3.1');
  });

  it('con la actualización de madrugada encendida nunca se abre sola, de día ni de noche', async () => {
    nocturna(true);
    shellFalso.responder('version_comprobar', consulta(oferta()));
    shellFalso.retener('version_descargar');
    await montar();
    await avanzar(2_500);
    expect(visto.estado?.fase).toBe('disponible');
    expect(dialogo()).toBeNull();
    vi.setSystemTime(new Date(2026, 0, 11, 3, 30, 0));
    await avanzar(21_600_000);
    expect(dialogo()).toBeNull();
  });
});

describe('de madrugada', () => {
  it('comprueba, descarga y abre el instalador una sola vez por paquete; con música sonando no hace nada', async () => {
    nocturna(true);
    vi.setSystemTime(new Date(2026, 0, 10, 2, 59, 0));
    const respuestas = [consulta(null), consulta(oferta())];
    shellFalso.responder('version_comprobar', () => respuestas.shift() ?? consulta(oferta()));
    shellFalso.responder('version_descargar', null);
    const retirar = reproductorPublicar({ sonando: () => true, enCola: () => 1 });
    await montar();
    await avanzar(2_500);
    expect(visto.estado?.fase).toBe('inicial');

    // 03:00 with music playing: the ticks do nothing.
    await avanzar(60_000 * 3);
    expect(llamadas('version_comprobar')).toBe(1);
    retirar();

    await avanzar(60_000);
    expect(llamadas('version_comprobar')).toBe(2);
    expect(visto.estado?.fase).toBe('disponible');
    await avanzar(60_000);
    expect(llamadas('version_descargar')).toBe(1);
    expect(visto.estado?.fase).toBe('lista');
    await avanzar(60_000);
    expect(shellFalso.llamadasDe('version_instalar').map((l) => l.args)).toEqual([{ silenciosa: true }]);
    await avanzar(60_000 * 5);
    expect(llamadas('version_instalar')).toBe(1);
    expect(dialogo()).toBeNull();

    // From 06:00 nothing runs.
    vi.setSystemTime(new Date(2026, 0, 10, 6, 0, 0));
    await avanzar(60_000 * 3);
    expect(llamadas('version_comprobar')).toBe(2);
  });

  it('una descarga nocturna fallida vuelve a «disponible» y el siguiente tic la repite', async () => {
    nocturna(true);
    vi.setSystemTime(new Date(2026, 0, 10, 4, 0, 0));
    shellFalso.responder('version_comprobar', consulta(oferta()));
    let fallar = true;
    shellFalso.responder('version_descargar', () => {
      if (fallar) {
        fallar = false;
        throw 'Se interrumpió la descarga. Puedes volver a intentarlo.';
      }
      return null;
    });
    await montar();
    await avanzar(2_500);
    await avanzar(60_000);
    expect(visto.estado?.fase).toBe('disponible');
    expect(visto.estado?.error).toBe('Se interrumpió la descarga. Puedes volver a intentarlo.');
    await avanzar(60_000);
    expect(llamadas('version_descargar')).toBe(2);
    expect(visto.estado?.fase).toBe('lista');
  });
});

describe('la descarga en el diálogo', () => {
  async function abiertoYDescargando() {
    shellFalso.responder('version_comprobar', consulta(oferta('1.3.0', { tamano: null })));
    const descargas = shellFalso.retener('version_descargar');
    await montar();
    await avanzar(2_500);
    fireEvent.click(boton('Descargar actualización'));
    await avanzar(0);
    return descargas;
  }

  it('sin total no hay porcentaje y la barra queda indeterminada', async () => {
    await abiertoYDescargando();
    expect(titulo()).toBe('Descargando actualización');
    shellFalso.enviarCanal(shellFalso.canalDe('version_descargar'), 0, {
      fase: 'Descargando actualización', actual: 2_097_152, total: null, unidad: 'bytes',
    });
    await avanzar(0);
    const progreso = document.querySelector('.act-progreso')!;
    expect(progreso).toHaveTextContent('2.0 MB recibidos');
    expect(progreso).not.toHaveTextContent('%');
    const barra = screen.getByRole('progressbar', { name: 'Descarga de actualización' });
    expect(barra).not.toHaveAttribute('value');
    // With a total: the whole percentage.
    shellFalso.enviarCanal(shellFalso.canalDe('version_descargar'), 1, {
      fase: 'Descargando actualización', actual: 1_000, total: 3_000, unidad: 'bytes',
    });
    await avanzar(0);
    expect(progreso).toHaveTextContent('33%');
    expect(barra).toHaveAttribute('value', '1000');
  });

  it('Escape cancela: «Cancelando…», luego «disponible» con el error y «Reintentar descarga»', async () => {
    const descargas = await abiertoYDescargando();
    fireEvent.keyDown(window, { key: 'Escape' });
    await avanzar(0);
    expect(llamadas('version_cancelar')).toBe(1);
    expect(dialogo()).toHaveTextContent('Cancelando…');
    expect(boton('Cancelar descarga')).toHaveAttribute('aria-disabled', 'true');
    expect(boton('Cerrar actualización')).toHaveAttribute('aria-disabled', 'true');
    await soltar(descargas[0].rechazar('Descarga cancelada.'));
    expect(visto.estado?.fase).toBe('disponible');
    expect(dialogo()!.querySelector('.act-error[role="alert"]')).toHaveTextContent('Descarga cancelada.');
    expect(boton('Reintentar descarga')).not.toHaveAttribute('aria-disabled');
    expect(titulo()).toBe('Nueva versión disponible');
  });

  it('terminada, «Abrir instalador» llama a version_instalar sin silencio', async () => {
    const descargas = await abiertoYDescargando();
    await soltar(descargas[0].resolver(null));
    expect(titulo()).toBe('Actualización preparada');
    expect(dialogo()).toHaveTextContent('El sistema te pedirá confirmar la instalación.');
    fireEvent.click(boton('Abrir instalador'));
    await avanzar(0);
    expect(shellFalso.llamadasDe('version_instalar').map((l) => l.args)).toEqual([{ silenciosa: false }]);
    expect(visto.estado?.fase).toBe('lista');
    expect(dialogo()).toHaveTextContent('Instalador abierto.');
    // In "lista" the card's button shows the downloaded update again, with no request.
    fireEvent.click(boton('Más tarde'));
    fireEvent.click(boton('Abrir actualización descargada'));
    await avanzar(0);
    expect(llamadas('version_comprobar')).toBe(1);
    expect(titulo()).toBe('Actualización preparada');
  });
});

describe('la tarjeta de ajustes', () => {
  it('antes de comprobar muestra la versión del programa; un fallo deja su texto', async () => {
    shellFalso.fallar('version_comprobar', 'No se pudo comprobar la versión. Revisa la conexión e inténtalo de nuevo.');
    await montar();
    expect(document.querySelector('#act-version-instalada')).toHaveTextContent('Versión instalada · 1.2.1');
    await avanzar(2_500);
    expect(screen.getByRole('alert')).toHaveTextContent('No se pudo comprobar la versión.');
    expect(document.querySelector('#act-version-instalada')).toHaveTextContent('Versión instalada · 1.2.1');
    expect(boton('Comprobar actualizaciones')).not.toHaveAttribute('aria-disabled');
  });
});
