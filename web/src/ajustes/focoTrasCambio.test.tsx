import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { shellFalso } from '../pruebas/shellFalso';
import { focoComoNavegador } from '../pruebas/focoComoNavegador';
import { ajustesDe, guardarDevuelve, montarCentro } from '../pruebas/arnesAjustes';
import type { Ajustes } from '../tipos/ajustes';

// A control that its own press takes away or moves (the section it opens drawn in place of its
// own, a row of the advertising list moved or removed, the notice it closes, the block of the
// account swapped for the other) dropped the focus to the page's body, where the arrows, the
// accept key and the cabinet's keys reached nothing and Tab started again at "Volver a la
// cantarel". Each case presses its control with Enter and finds the focus where it goes on.

// Whole-screen renders with typed input are slow on a loaded machine; this is no speed check.
vi.setConfig({ testTimeout: 30_000 });

focoComoNavegador();

beforeEach(() => {
  shellFalso.reiniciar();
  guardarDevuelve();
});

const CUENTA = { servidor: 'https://ondal.example', token: 't', usuario: 'bar', nombre: 'Bar La Esquina', rol: 'bar' };
const TARIFAS = { costoCredito: 2, valorMoneda: 4, monedasActivas: true, denominacionMoneda: 10, moneda: 'MXN', editable: true };

const esperar = () => act(shellFalso.esperar);
const boton = (nombre: string | RegExp, dentro: HTMLElement = document.body) => within(dentro).getByRole('button', { name: nombre });
const titulo = (nombre: string) => screen.getByRole('heading', { level: 2, name: nombre });

// The settings screen open in one of its sections.
async function centro(seccion: string, inicial: Ajustes = ajustesDe(), extra: Parameters<typeof montarCentro>[1] = {}) {
  montarCentro(inicial, extra);
  await userEvent.click(boton(seccion, screen.getByRole('navigation', { name: 'Secciones de ajustes' })));
  await esperar();
}

// The editor of the advertising slide titled so, and one of its buttons.
const anuncio = (tituloAnuncio: string) => screen.getByDisplayValue(tituloAnuncio).closest('li')!;
const botonDe = (tituloAnuncio: string, nombre: RegExp) => boton(nombre, anuncio(tituloAnuncio));
const BEBIDAS = 'Disfruta el momento';
const BOTANAS = 'Algo rico para compartir';
const MUSICA = 'Tu música, tu momento';

interface Caso {
  caso: string;
  preparar: () => Promise<void>;
  control: () => HTMLElement;
  destino: () => HTMLElement;
}

const casos: Caso[] = [
  ...['Biblioteca', 'Reproducción', 'Pantallas'].map(
    (seccion): Caso => ({
      caso: `General · atajo «${seccion}»: el título de la sección`,
      preparar: () => centro('General'),
      control: () => boton(seccion, screen.getByText('Prepara tu equipo').closest('section')!),
      destino: () => titulo(seccion),
    }),
  ),
  {
    caso: 'General · Administrar cuenta: el título de la sección',
    preparar: () => centro('General'),
    control: () => boton('Administrar cuenta'),
    destino: () => titulo('Cuenta Ondal'),
  },
  {
    caso: 'General · Revisar configuración: el título de la sección',
    preparar: () => centro('General', ajustesDe({ fuente: 'local' }), { catalogo: { pistas: 0, categorias: 0, cargando: false, error: 'Sin catálogo.' } }),
    control: () => boton('Revisar configuración →'),
    destino: () => titulo('Biblioteca'),
  },
  {
    caso: 'Biblioteca · Ir a cuenta: el título de la sección',
    preparar: () => centro('Biblioteca', ajustesDe({ fuente: 'servidor', token: '' })),
    control: () => boton('Ir a cuenta →'),
    destino: () => titulo('Cuenta Ondal'),
  },
  {
    caso: 'Apariencia · Elegir skin de la cantarel: el skin elegido',
    preparar: () => centro('Apariencia', ajustesDe({ skin: 'brindex' })),
    control: () => boton(/Elegir skin de la cantarel/),
    destino: () => boton('Clasic Brindex'),
  },
  {
    caso: 'Skins · Cambiar fondo: el fondo elegido',
    preparar: () => centro('Skins'),
    control: () => boton(/Cambiar fondo/),
    destino: () => within(screen.getByRole('group', { name: 'Fondos de la cantarel' })).getByRole('button', { pressed: true }),
  },
  {
    caso: 'Operación · Configurar teclas y monederos: el título de la sección',
    preparar: () => centro('Operación'),
    control: () => boton(/Configurar teclas y monederos/),
    destino: () => titulo('Teclas y monederos'),
  },
  {
    caso: 'Búsqueda · un resultado: el título de la sección',
    preparar: async () => {
      montarCentro();
      await userEvent.type(screen.getByRole('searchbox', { name: 'Buscar un ajuste' }), 'volumen');
    },
    control: () => boton(/^Sonido/, document.querySelector<HTMLElement>('.aj-resultados')!),
    destino: () => titulo('Sonido y sin internet'),
  },
  {
    caso: 'Búsqueda · Ver todos los ajustes: el título de la sección',
    preparar: async () => {
      montarCentro();
      await userEvent.type(screen.getByRole('searchbox', { name: 'Buscar un ajuste' }), 'qqqq');
    },
    control: () => boton('Ver todos los ajustes'),
    destino: () => titulo('General'),
  },
  {
    caso: 'Publicidad · Subir anuncio 2: el mismo botón del mismo anuncio, ya en el primer lugar',
    preparar: () => centro('Publicidad'),
    control: () => boton('Subir anuncio 2'),
    destino: () => botonDe(BOTANAS, /Subir anuncio 1/),
  },
  {
    caso: 'Publicidad · Subir anuncio 3: el mismo botón del mismo anuncio',
    preparar: () => centro('Publicidad'),
    control: () => boton('Subir anuncio 3'),
    destino: () => botonDe(MUSICA, /Subir anuncio 2/),
  },
  {
    caso: 'Publicidad · Bajar anuncio 1: el mismo botón del mismo anuncio',
    preparar: () => centro('Publicidad'),
    control: () => boton('Bajar anuncio 1'),
    destino: () => botonDe(BEBIDAS, /Bajar anuncio 2/),
  },
  {
    caso: 'Publicidad · Bajar anuncio 2: el mismo botón del mismo anuncio, ya en el último lugar',
    preparar: () => centro('Publicidad'),
    control: () => boton('Bajar anuncio 2'),
    destino: () => botonDe(BOTANAS, /Bajar anuncio 3/),
  },
  {
    caso: 'Publicidad · Quitar el primero: «Quitar» del que ocupa su lugar',
    preparar: () => centro('Publicidad'),
    control: () => botonDe(BEBIDAS, /Quitar/),
    destino: () => botonDe(BOTANAS, /Quitar/),
  },
  {
    caso: 'Publicidad · Quitar el último: «Quitar» del nuevo último',
    preparar: () => centro('Publicidad'),
    control: () => botonDe(MUSICA, /Quitar/),
    destino: () => botonDe(BOTANAS, /Quitar/),
  },
  {
    caso: 'Publicidad · Quitar el único: «Cargar imágenes»',
    preparar: () => centro('Publicidad', ajustesDe({ publicidades: [{ id: 'a', ruta: '/a.png', titulo: 'Única', subtitulo: '', activo: true }] })),
    control: () => botonDe('Única', /Quitar/),
    destino: () => boton('Cargar imágenes'),
  },
  {
    caso: 'Biblioteca · Cerrar aviso de la exploración: «Explorar biblioteca»',
    preparar: async () => {
      shellFalso.responder('catalogo_local', { pistas: [], categorias: [] });
      shellFalso.responder('carpetas_revisar', []);
      await centro('Biblioteca', ajustesDe({ fuente: 'local', carpetas: ['/musica/rock'] }));
      boton('Explorar biblioteca').focus();
      await userEvent.keyboard('{Enter}');
      await esperar();
      expect(document.getElementById('aj-aviso')).toHaveTextContent('Biblioteca actualizada');
    },
    control: () => boton('Cerrar aviso'),
    destino: () => boton('Explorar biblioteca'),
  },
  {
    caso: 'Cuenta Ondal · Vincular cuenta: «Comprobar conexión» del bloque de la cuenta',
    preparar: async () => {
      shellFalso.responder('ondal_entrar', { token: 'nuevo', perfil: { ...CUENTA, creditos: 5 } });
      await centro('Cuenta Ondal', ajustesDe({ servidor: CUENTA.servidor }));
      await userEvent.type(screen.getByLabelText('Usuario'), 'bar');
      await userEvent.type(screen.getByLabelText('Contraseña'), 'secreta');
    },
    control: () => boton('Vincular cuenta'),
    destino: () => boton('Comprobar conexión'),
  },
  {
    caso: 'Cuenta Ondal · Cerrar sesión: el primer botón del acceso',
    preparar: () => centro('Cuenta Ondal', ajustesDe(CUENTA)),
    control: () => boton('Cerrar sesión'),
    destino: () => boton(/Usuario y contraseña/),
  },
  {
    caso: 'Monedas y tarifas · Volver a consultar: «Consultar de nuevo»',
    preparar: async () => {
      shellFalso.fallar('ondal_tarifas', 'No se pudo conectar con el servidor.');
      await centro('Monedas y tarifas', ajustesDe(CUENTA));
      shellFalso.responder('ondal_tarifas', TARIFAS);
    },
    control: () => boton('Volver a consultar'),
    destino: () => boton('Consultar de nuevo'),
  },
  {
    caso: 'Monedas y tarifas · Guardar tarifas respondido sin permiso de edición: sigue en «Guardar»',
    preparar: async () => {
      shellFalso.responder('ondal_tarifas', TARIFAS);
      shellFalso.responder('ondal_guardar_tarifas', { ...TARIFAS, editable: false });
      await centro('Monedas y tarifas', ajustesDe(CUENTA));
      await screen.findByRole('button', { name: 'Guardar tarifas en Ondal' });
    },
    control: () => boton('Guardar tarifas en Ondal'),
    destino: () => boton('Guardar tarifas en Ondal'),
  },
];

describe('el foco sigue en un control tras el cambio que hace su propia pulsación', () => {
  it.each(casos)('$caso', async ({ preparar, control, destino }) => {
    await preparar();
    const pulsado = control();
    pulsado.focus();
    expect(pulsado).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    await esperar();
    expect(document.activeElement).not.toBe(document.body);
    expect(destino()).toHaveFocus();
  });
});
