// Test harness of the jukebox view: the props of a quiet local view with an empty catalogue,
// and a mount that lets the view's first effects run.
import { act, render } from '@testing-library/react';
import { ajustesPredeterminados } from '../ajustes/predeterminados';
import { VistaCantarel, type PropsVistaCantarel } from '../cantarel/VistaCantarel';

export function propsVistaCantarel(cambios: Partial<PropsVistaCantarel> = {}): PropsVistaCantarel {
  return {
    ajustes: ajustesPredeterminados(),
    pistas: [],
    categorias: [],
    cargando: false,
    error: null,
    fuente: 'local',
    progreso: { fase: '', actual: 0, total: null, unidad: '' },
    onGuardarPreferencias: vi.fn(),
    onRecargar: vi.fn(),
    activa: true,
    ...cambios,
  };
}

export async function montarVistaCantarel(p: PropsVistaCantarel) {
  const r = render(<VistaCantarel {...p} />);
  await act(async () => {});
  return r;
}
