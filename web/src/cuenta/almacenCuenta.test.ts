import { creditosFijar, cuentaEstado, perfilEstadoAplicar, turnoSaldo, type FuenteSaldo, type TurnoSaldo } from './almacenCuenta';

// Each case sends requests in the order given (a turn each) and then applies their answers in
// another order; the balance shown at the end is the one a request sent last would say.
type Paso = ['enviar', string, FuenteSaldo] | ['responder', string, number] | ['sinCuenta'];

describe('orden de los saldos', () => {
  it.each<[string, Paso[], number]>([
    [
      'una consulta enviada antes de un cobro y entregada después no devuelve el saldo',
      [['enviar', 'estado', 'lectura'], ['enviar', 'cobro', 'operacion'], ['responder', 'cobro', 198], ['responder', 'estado', 200]],
      198,
    ],
    [
      'la respuesta tardía de un cobro enviado antes del reinicio no pisa el cero',
      [['enviar', 'cobro', 'operacion'], ['enviar', 'reinicio', 'operacion'], ['responder', 'reinicio', 0], ['responder', 'cobro', 77]],
      0,
    ],
    [
      'un cobro enviado antes de una consulta ya mostrada sí cuenta',
      [['enviar', 'cobro', 'operacion'], ['enviar', 'estado', 'lectura'], ['responder', 'estado', 200], ['responder', 'cobro', 198]],
      198,
    ],
    [
      'dos consultas entregadas al revés: vale la enviada después',
      [['enviar', 'vieja', 'lectura'], ['enviar', 'nueva', 'lectura'], ['responder', 'nueva', 5], ['responder', 'vieja', 4]],
      5,
    ],
    [
      'una consulta enviada cuando el cobro ya se conocía cuenta',
      [['enviar', 'cobro', 'operacion'], ['responder', 'cobro', 198], ['enviar', 'estado', 'lectura'], ['responder', 'estado', 197]],
      197,
    ],
    [
      'sin cuenta el cero deja atrás lo que venía en camino',
      [['enviar', 'estado', 'lectura'], ['enviar', 'moneda', 'operacion'], ['sinCuenta'], ['responder', 'moneda', 9], ['responder', 'estado', 8]],
      0,
    ],
  ])('%s', (_, pasos, esperado) => {
    creditosFijar(1000);
    const turnos = new Map<string, TurnoSaldo>();
    for (const paso of pasos) {
      if (paso[0] === 'enviar') turnos.set(paso[1], turnoSaldo(paso[2]));
      else if (paso[0] === 'responder') creditosFijar(paso[2], turnos.get(paso[1]));
      else creditosFijar(0);
    }
    expect(cuentaEstado().creditos).toBe(esperado);
  });

  it('una consulta vieja deja su anuncio pero no su saldo', () => {
    const estado = turnoSaldo('lectura');
    creditosFijar(198, turnoSaldo('operacion'));
    perfilEstadoAplicar({ creditos: 200, mensaje: 'Hoy 2x1' }, estado);
    expect(cuentaEstado()).toMatchObject({ creditos: 198, mensaje: 'Hoy 2x1' });
  });
});

describe('operaciones asentadas', () => {
  it('cuenta cada respuesta de una operación, tomada o no; ni las lecturas ni los hechos de la página', () => {
    const vieja = turnoSaldo('operacion');
    const nueva = turnoSaldo('operacion');
    const lectura = turnoSaldo('lectura');
    creditosFijar(50, nueva);
    creditosFijar(40, vieja);
    creditosFijar(45, lectura);
    creditosFijar(0);
    expect(cuentaEstado()).toMatchObject({ creditos: 0, operacionesAsentadas: 2 });
  });
});
