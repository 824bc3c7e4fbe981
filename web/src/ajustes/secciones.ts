// The sections of the settings screen, in navigation order, and the search over them.

export type IdSeccion =
  | 'actualizaciones' | 'general' | 'cuenta' | 'biblioteca' | 'reproduccion' | 'sonido' | 'descargas'
  | 'pantallas' | 'apariencia' | 'skins' | 'publicidad' | 'tarifas' | 'teclas' | 'equipo' | 'operacion';

export interface SeccionAjustes {
  id: IdSeccion;
  nombre: string;
  icono: string;
  descripcion: string;
  // Search words, written without accents.
  palabras: string;
}

export const seccionesAjustes: readonly SeccionAjustes[] = [
  { id: 'actualizaciones', nombre: 'Actualizaciones', icono: 'cloud-arrow-down', descripcion: 'Versiones y novedades de RukCantarel', palabras: 'version actualizar descarga instalador novedades comprobar' },
  { id: 'general', nombre: 'General', icono: 'grid-1x2', descripcion: 'Tu equipo, de un vistazo', palabras: 'estado resumen diagnostico cuenta musica' },
  { id: 'cuenta', nombre: 'Cuenta Ondal', icono: 'person-circle', descripcion: 'Conexión y acceso a tu cuenta', palabras: 'servidor direccion usuario contraseña token dispositivo conexion creditos saldo' },
  { id: 'biblioteca', nombre: 'Biblioteca', icono: 'collection-play', descripcion: 'Tu música, en línea o en este equipo', palabras: 'carpetas archivos local fuente catalogo explorar escanear musica pistas' },
  { id: 'reproduccion', nombre: 'Reproducción', icono: 'soundwave', descripcion: 'Sonido y comportamiento del reproductor', palabras: 'volumen silencio audio sonido aleatorio repetir repeticion' },
  { id: 'sonido', nombre: 'Sonido y sin internet', icono: 'sliders', descripcion: 'Ecualizador, música sin internet y actualización automática', palabras: 'ecualizador graves agudos medios normalizar volumen offline sin internet cache canciones guardadas actualizar automatica madrugada' },
  { id: 'descargas', nombre: 'Descargas sin internet', icono: 'cloud-arrow-down-fill', descripcion: 'Música guardada en este equipo (dueño y administrador)', palabras: 'descargar offline sin internet guardar musica spotify genero artista descargas' },
  { id: 'pantallas', nombre: 'Pantallas', icono: 'display', descripcion: 'Un espacio para elegir, otro para disfrutar', palabras: 'video pantalla externa monitor tv karaoke hdmi salida' },
  { id: 'apariencia', nombre: 'Apariencia', icono: 'palette', descripcion: 'El ambiente de tu cantarel', palabras: 'tema clasico azul noche oscuro borde colores movimiento animacion portada fotos artistas internet cache imagenes' },
  { id: 'skins', nombre: 'Skins', icono: 'window-stack', descripcion: 'Tres formas de vivir tu música', palabras: 'skins diseño sotaval clasic brindex quelmar portadas carrusel naranja turquesa distribucion' },
  { id: 'publicidad', nombre: 'Publicidad', icono: 'images', descripcion: 'Imágenes y anuncios de tu establecimiento', palabras: 'anuncios promociones imagenes cargar carrusel publicidad intervalo' },
  { id: 'tarifas', nombre: 'Monedas y tarifas', icono: 'cash-coin', descripcion: 'Precio por canción y créditos por moneda', palabras: 'precio cancion moneda valor dinero divisa tarifa cobro servidor global' },
  { id: 'teclas', nombre: 'Teclas y monederos', icono: 'keyboard', descripcion: 'Controles, atajos y señales de tu gabinete', palabras: 'configurar teclas teclado asignar controles botones monedero atajos vip comprar ranking probar' },
  { id: 'equipo', nombre: 'Equipo y telemetría', icono: 'pc-display', descripcion: 'Identidad, latido de vida y ubicación del dispositivo', palabras: 'equipo id hardware sesiones gps ubicacion coordenadas banear bloqueo telemetria latido' },
  { id: 'operacion', nombre: 'Operación', icono: 'sliders2', descripcion: 'Créditos y herramientas del operador', palabras: 'bar monedas cobro cobrar credito remoto panel atajos teclado restablecer preferencias' },
];

export function seccionPorId(id: IdSeccion): SeccionAjustes {
  return seccionesAjustes.find((s) => s.id === id) ?? seccionesAjustes[1];
}

// Only the owner and the administrator may download music, so only they see that section.
export function puedeDescargar(rol: string | null | undefined): boolean {
  return rol === 'admin' || rol === 'bar';
}

export function seccionesNavegacion(rol: string | null | undefined): SeccionAjustes[] {
  return seccionesAjustes.filter((s) => s.id !== 'descargas' || puedeDescargar(rol));
}

export function normalizarBusqueda(texto: string): string {
  return texto.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

// Every section matches a search of spaces only; the role rule of the navigation does not apply.
export function buscarSecciones(busqueda: string): SeccionAjustes[] {
  const buscado = normalizarBusqueda(busqueda.trim());
  return seccionesAjustes.filter((s) =>
    normalizarBusqueda(`${s.nombre} ${s.descripcion} ${s.palabras}`).includes(buscado),
  );
}
