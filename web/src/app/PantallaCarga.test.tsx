import { render, screen } from '@testing-library/react';
import { PantallaCarga } from './PantallaCarga';

describe('PantallaCarga', () => {
  it('anuncia la carga en español', () => {
    render(<PantallaCarga />);
    expect(screen.getByRole('status')).toHaveTextContent('Preparando la rockola');
  });
});
