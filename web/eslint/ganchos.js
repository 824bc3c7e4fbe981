// Our hooks are named usarAlgo, not useAlgo. The React hook rules only know the English
// prefix, so before they look at a file every `usar` that starts a hook name becomes `useZ`
// (same length: every line and column stays right) and their messages get the name back.
const A_LA_VISTA = /\busar(?=[A-Z0-9])/g;
const DE_VUELTA = /\buseZ(?=[A-Z0-9])/g;

export default {
  meta: { name: 'ganchos-usar' },
  preprocess: (texto) => [texto.replace(A_LA_VISTA, 'useZ')],
  postprocess: (listas) =>
    listas.flat().map((m) => ({ ...m, message: m.message.replace(DE_VUELTA, 'usar'), fix: undefined, suggestions: undefined })),
  supportsAutofix: false,
};
