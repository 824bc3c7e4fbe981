import '@testing-library/jest-dom/vitest';
import { configure } from '@testing-library/react';
import { cuentaReiniciar } from '../cuenta/almacenCuenta';
import { relecturasReiniciar } from '../cuenta/relecturas';

// findBy/waitFor wait on the condition itself; the limit only decides how long a failing
// test takes to say so, and a busy machine must not turn a slow render into a failure.
configure({ asyncUtilTimeout: 8000 });

// The account store is page-wide: every test starts with an empty one, nothing owed.
beforeEach(() => {
  cuentaReiniciar();
  relecturasReiniciar();
});
