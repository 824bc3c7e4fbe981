// Placeholder of the external video screen (window "pantalla").
export function PaginaPantallaExterna() {
  return (
    <main id="pantalla-externa" className="pantalla-externa" data-ranura="pantalla">
      <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
      <p>La pantalla externa de video todavía no está disponible en esta versión.</p>
    </main>
  );
}
