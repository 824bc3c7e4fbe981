import { shellFalso, SIN_GUION } from '../pruebas/shellFalso';
import { ajustesLeer } from './ajustes';
import { catalogoLocal } from './catalogo';
import { ondalMonedas, ondalTarifas } from './cobro';
import { equipoLatido } from './equipo';
import { ondalComando, ondalGuardarControl } from './panel';
import { descargarPista } from './stream';
import { permisosOperacion, pantallasInalambricas, wifiOperacion } from './sistema';
import { versionInstalar } from './actualizaciones';

beforeEach(() => shellFalso.reiniciar());

describe('envolturas de comandos', () => {
  it('aplican los valores por omisión y no envían lo que falta', async () => {
    for (const cmd of ['catalogo_local', 'ondal_comando', 'equipo_latido', 'version_instalar', 'wifi_operacion', 'permisos_operacion', 'pantallas_inalambricas']) {
      shellFalso.responder(cmd, null);
    }
    shellFalso.responder('catalogo_local', { pistas: [], categorias: [] });
    await catalogoLocal();
    await ondalComando('volumen');
    await ondalComando('volumen', 10, 'abc');
    await equipoLatido();
    await versionInstalar();
    await wifiOperacion('conectar', { ssid: 'Bar', clave: 'k' });
    await permisosOperacion('permisos_estado');
    await pantallasInalambricas('lista');

    const json = shellFalso.llamadas.map((l) => [l.cmd, l.json]);
    expect(json).toEqual([
      ['catalogo_local', { recargar: false, onProgress: expect.stringMatching(/^__CHANNEL__:\d+$/), compacto: true }],
      ['ondal_comando', { command: 'volumen', value: 50 }],
      ['ondal_comando', { command: 'volumen', value: 10, sesion: 'abc' }],
      ['equipo_latido', { metricas: {}, ubicacion: null }],
      ['version_instalar', { silenciosa: false }],
      ['wifi_operacion', { accion: 'conectar', ssid: 'Bar', clave: 'k' }],
      ['permisos_operacion', { accion: 'permisos_estado' }],
      ['pantallas_inalambricas', { accion: 'lista' }],
    ]);
    expect(Object.keys(shellFalso.llamadas[1].args)).toEqual(['command', 'value']);
  });

  it('mandan el objeto de control tal cual y los demás con sus claves en orden', async () => {
    shellFalso.responder('ondal_guardar_control', {});
    shellFalso.responder('descargar_pista', 1);
    await ondalGuardarControl({ anuncio: 'Hola', anuncioActivo: true, mantenimiento: false, umbralBajo: 3 });
    await descargarPista('/player/media?x=1', 'T', 'A', 'G');
    expect(shellFalso.llamadas[0].args).toEqual({ anuncio: 'Hola', anuncioActivo: true, mantenimiento: false, umbralBajo: 3 });
    expect(Object.keys(shellFalso.llamadas[1].args)).toEqual(['ruta', 'titulo', 'artista', 'genero']);
  });

  it('devuelven la respuesta y el error del programa sin tocarlos', async () => {
    shellFalso.responder('ondal_tarifas', { costoCredito: 2 });
    await expect(ondalTarifas()).resolves.toEqual({ costoCredito: 2 });
    await expect(ondalMonedas()).rejects.toBe(SIN_GUION);
    shellFalso.fallar('ajustes_leer', 'command ajustes_leer missing required key x');
    await expect(ajustesLeer()).rejects.toBe('command ajustes_leer missing required key x');
  });

  it('cada llamada con progreso lleva su propio canal hacia su manejador', async () => {
    shellFalso.responder('catalogo_local', { pistas: [], categorias: [] });
    const a: string[] = [];
    const b: string[] = [];
    await catalogoLocal(true, (m) => a.push(m.fase));
    await catalogoLocal(true, (m) => b.push(m.fase));
    shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local', 1), 0, { fase: 'dos', actual: 0, total: null, unidad: '' });
    shellFalso.enviarCanal(shellFalso.canalDe('catalogo_local', 0), 0, { fase: 'uno', actual: 0, total: null, unidad: '' });
    expect(a).toEqual(['uno']);
    expect(b).toEqual(['dos']);
  });
});
