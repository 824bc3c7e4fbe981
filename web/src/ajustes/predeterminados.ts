import type { Ajustes, Publicidad } from '../tipos/ajustes';
import { tecladoPredeterminado } from '../teclado/teclas';
import { SERVIDOR_PREDETERMINADO } from '../comun/servidorCuenta';

export function publicidadesPredeterminadas(): Publicidad[] {
  return [
    { id: 'bebidas', ruta: '/publicidad/bebidas.png', titulo: 'Disfruta el momento', subtitulo: 'Tu lugar, tu música', activo: true },
    { id: 'botanas', ruta: '/publicidad/botanas.png', titulo: 'Algo rico para compartir', subtitulo: 'Pide tus favoritas en la barra', activo: true },
    { id: 'musica', ruta: '/publicidad/musica.png', titulo: 'Tu música, tu momento', subtitulo: 'Elige una canción y disfruta', activo: true },
  ];
}

// The page's copy before the first read: the same values as the back end's built-in record.
export function ajustesPredeterminados(): Ajustes {
  return {
    servidor: SERVIDOR_PREDETERMINADO,
    token: '',
    usuario: '',
    nombre: '',
    rol: '',
    carpetas: [],
    volumen: 0.9,
    brilloCantarel: 100,
    precioUnidad: 'creditos',
    precioDuracionSegundos: 5,
    portadaReposoSegundos: 10,
    configRemotaVersion: 0,
    permisosPreguntados: false,
    ambienteActivo: false,
    ambienteGenero: '',
    kiosco: false,
    logoUrl: '',
    acento: '',
    fundidoSeg: 0,
    logoVideo: '',
    silenciado: false,
    aleatorio: false,
    repetir: 'no',
    fuente: 'servidor',
    cobrarCredito: true,
    escucharPanel: true,
    tema: 'clasico',
    skin: 'sotaval',
    pantallaExterna: '',
    animarPortada: true,
    fondo: '',
    fondoAjuste: 'cover',
    compartirUbicacion: false,
    portadasOnline: true,
    teclado: tecladoPredeterminado(),
    publicidades: publicidadesPredeterminadas(),
    publicidadActiva: true,
    publicidadIntervalo: 8,
    publicidadAjuste: 'cover',
  };
}
