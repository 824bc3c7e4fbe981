import { tablaSkins } from '../cantarel/skins';
import { acentoValido, fondosIncluidos } from './apariencia';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

// The remote configuration the administrator sets for the device: the profile's configApp,
// carried by the window event EVENTO_CONFIG_REMOTA.

function acotar(valor: unknown, minimo: number, maximo: number): number | undefined {
  if (typeof valor !== 'number' || !Number.isFinite(valor)) return undefined;
  return Math.min(maximo, Math.max(minimo, Math.floor(valor + 0.5)));
}

// The stored version is an unsigned integer; anything else would be refused by every later
// save, so only a non-negative safe integer counts as a version.
function versionValida(v: unknown): v is number {
  return typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;
}

const LOGOS_VIDEO = ['', 'sup-der', 'sup-izq', 'inf-der', 'inf-izq'];

// The partial record that a remote configuration saves, or null when it changes nothing.
export function parcialDeConfigRemota(d: unknown, actual: Partial<Ajustes>): AjustesParciales | null {
  if (!d || typeof d !== 'object') return null;
  const c = d as Record<string, unknown>;
  if (!versionValida(c.version)) return null;
  const vigente = typeof actual.configRemotaVersion === 'number' ? actual.configRemotaVersion : 0;
  if (!(c.version > vigente)) return null;

  const p: AjustesParciales = { configRemotaVersion: c.version };

  if (typeof c.skin === 'string' && tablaSkins.some((s) => s.id === c.skin)) p.skin = c.skin;
  if (typeof c.fondo === 'string' && fondosIncluidos.some((f) => f.ruta === c.fondo)) p.fondo = c.fondo;
  if (c.precioUnidad === 'creditos' || c.precioUnidad === 'mxn') p.precioUnidad = c.precioUnidad;

  const duracion = acotar(c.precioDuracionSegundos, 0, 300);
  if (duracion !== undefined) p.precioDuracionSegundos = duracion;
  const reposo = acotar(c.portadaReposoSegundos, 0, 3600);
  if (reposo !== undefined) p.portadaReposoSegundos = reposo;
  const brillo = acotar(c.brilloCantarel, 35, 100);
  if (brillo !== undefined) p.brilloCantarel = brillo;

  const amb = c.ambiente;
  if (amb && typeof amb === 'object' && typeof (amb as { activo?: unknown }).activo === 'boolean') {
    const { activo, genero } = amb as { activo: boolean; genero?: unknown };
    p.ambienteActivo = activo;
    p.ambienteGenero = typeof genero === 'string' ? Array.from(genero).slice(0, 60).join('') : '';
  }

  if (typeof c.kiosco === 'boolean') p.kiosco = c.kiosco;
  if (c.acento === '' || acentoValido(c.acento)) p.acento = (c.acento as string).toLowerCase();

  const fundido = acotar(c.fundidoSegundos, 0, 8);
  if (fundido !== undefined) p.fundidoSeg = fundido;

  if (typeof c.logoVideo === 'string' && LOGOS_VIDEO.includes(c.logoVideo)) p.logoVideo = c.logoVideo;

  p.logoUrl = typeof c.logo === 'string' && c.logo.slice(0, 8).toLowerCase() === 'https://' ? c.logo : '';
  return p;
}
