import type { Publicidad } from '../tipos/ajustes';

export const MAXIMO_ANUNCIOS = 30;
export const ERROR_MAXIMO_ANUNCIOS = 'Puedes guardar hasta 30 anuncios. Quita algunos antes de importar más.';

// The imported slides appended in their order, skipping any id the list already holds; more
// than 30 slides is refused as a whole.
export function agregarImportados(lista: readonly Publicidad[], importados: readonly Publicidad[]): Publicidad[] {
  const ids = new Set(lista.map((p) => p.id));
  const resultado = [...lista];
  for (const p of importados) {
    // Two picks with the same content come back with the same id: keep one of them.
    if (ids.has(p.id)) continue;
    ids.add(p.id);
    resultado.push(p);
  }
  if (resultado.length > MAXIMO_ANUNCIOS) throw new Error(ERROR_MAXIMO_ANUNCIOS);
  return resultado;
}

export function moverAnuncio(lista: readonly Publicidad[], indice: number, paso: -1 | 1): Publicidad[] {
  const otro = indice + paso;
  if (otro < 0 || otro >= lista.length) return [...lista];
  const r = [...lista];
  [r[indice], r[otro]] = [r[otro], r[indice]];
  return r;
}

// What the back end answers is checked before it goes into the settings.
export function comoPublicidades(valor: unknown): Publicidad[] {
  if (!Array.isArray(valor)) throw new Error('La importación no devolvió anuncios.');
  return valor.map((v) => {
    const p = v as Partial<Publicidad>;
    if (!p || typeof p.id !== 'string' || typeof p.ruta !== 'string') throw new Error('La importación no devolvió anuncios.');
    return {
      id: p.id,
      ruta: p.ruta,
      titulo: typeof p.titulo === 'string' ? p.titulo : '',
      subtitulo: typeof p.subtitulo === 'string' ? p.subtitulo : '',
      activo: p.activo !== false,
    };
  });
}
