// jsdom leaves the focus on a control that becomes disabled; a browser moves it to the page's
// body (the focus fixup rule). Tests of where the focus goes need the browser's way: called at
// the top of a test file, this makes jsdom blur a focused control when it is disabled. React
// sets `disabled` as an attribute; jsdom blurs only a control that can still take the focus, so
// first the blur.
export function focoComoNavegador(): void {
  const ponerAtributo = Element.prototype.setAttribute;
  beforeAll(() => {
    Element.prototype.setAttribute = function (nombre: string, valor: string) {
      if (nombre === 'disabled' && this === document.activeElement) (this as HTMLElement).blur();
      ponerAtributo.call(this, nombre, valor);
    };
  });
  afterAll(() => {
    Element.prototype.setAttribute = ponerAtributo;
  });
}
