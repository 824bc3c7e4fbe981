// Ordered progress channels: the back end may send from several threads, each message
// carries its index, and the page hands them on strictly in index order. After the end
// marker, once everything before it has been delivered, the channel lets go of its handler.

const canales = new Map<number, Channel<unknown>>();
let siguienteId = 1;

export class Channel<T> {
  readonly id: number;
  onmessage: (mensaje: T) => void = () => {};
  private esperado = 0;
  private fin: number | null = null;
  private pendientes = new Map<number, T>();

  constructor(onmessage?: (mensaje: T) => void) {
    this.id = siguienteId++;
    if (onmessage) this.onmessage = onmessage;
    canales.set(this.id, this as Channel<unknown>);
  }

  recibir(indice: number, mensaje: T): void {
    if (indice < this.esperado || (this.fin !== null && indice >= this.fin)) return;
    this.pendientes.set(indice, mensaje);
    while (this.pendientes.has(this.esperado)) {
      const m = this.pendientes.get(this.esperado) as T;
      this.pendientes.delete(this.esperado);
      this.esperado += 1;
      try {
        this.onmessage(m);
      } catch (e) {
        // A failing handler must not hold back later messages.
        setTimeout(() => {
          throw e;
        });
      }
    }
    this.soltarSiTermino();
  }

  terminar(indice: number): void {
    this.fin = indice;
    this.soltarSiTermino();
  }

  private soltarSiTermino(): void {
    if (this.fin !== null && this.esperado >= this.fin) {
      this.onmessage = () => {};
      this.pendientes.clear();
      canales.delete(this.id);
    }
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

export function entregarCanal(id: number, indice: number, mensaje: unknown): void {
  canales.get(id)?.recibir(indice, mensaje);
}

export function terminarCanal(id: number, indice: number): void {
  canales.get(id)?.terminar(indice);
}

export function canalesAbiertos(): number {
  return canales.size;
}
