import { ajustesGuardar, ajustesLeer } from '../puente/ajustes';
import { textoDeError } from '../comun/errores';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';

export interface OyenteAjustes {
  // A saved record became the current one.
  publicar(ajustes: Ajustes): void;
  // Text of the last failed save, or null after a good one.
  aviso(texto: string | null): void;
}

// The page's one copy of the settings and its save chain: saves run strictly one after another,
// each lays its partial record over the outcome of the one before. A failed save leaves the
// current record as it was, so its change is not carried into later saves.
export class AlmacenAjustes {
  private actuales: Ajustes;
  private cadena: Promise<void> = Promise.resolve();

  constructor(
    inicial: Ajustes,
    private readonly oyente: OyenteAjustes,
  ) {
    this.actuales = inicial;
  }

  get actual(): Ajustes {
    return this.actuales;
  }

  // The record read at start replaces the page's defaults whole.
  reemplazar(ajustes: Ajustes): void {
    this.actuales = ajustes;
  }

  // The back end changed the account's name and role itself (the server catalogue download
  // does): take them from its record, in the chain so no save in flight is overtaken, or the
  // next whole-record save would write the old ones back.
  releerCuenta(): Promise<void> {
    const trabajo = this.cadena.then(async () => {
      const leidos = await ajustesLeer();
      if (leidos.nombre === this.actuales.nombre && leidos.rol === this.actuales.rol) return;
      this.actuales = { ...this.actuales, nombre: leidos.nombre, rol: leidos.rol };
      this.oyente.publicar(this.actuales);
    });
    this.cadena = trabajo.catch(() => {});
    return trabajo;
  }

  guardar(parcial: AjustesParciales): Promise<void> {
    const trabajo = this.cadena.then(async () => {
      const combinado = { ...this.actuales, ...parcial } as Ajustes;
      try {
        const guardado = await ajustesGuardar(combinado);
        this.actuales = guardado;
        this.oyente.publicar(guardado);
        this.oyente.aviso(null);
      } catch (e) {
        this.oyente.aviso(`No se pudieron guardar los cambios: ${textoDeError(e)}`);
        throw e;
      }
    });
    this.cadena = trabajo.catch(() => {});
    return trabajo;
  }
}
