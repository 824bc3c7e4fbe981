// Back-end refusals arrive as plain strings; page code may also throw Error objects.
export function textoDeError(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) {
    const m = (error as { message: unknown }).message;
    if (typeof m === 'string') return m;
  }
  return String(error);
}

// The back end's refusals may start with "Error:"; the screens show the text without it.
export function sinPrefijoError(texto: string): string {
  return texto.replace(/^Error:\s*/, '');
}
