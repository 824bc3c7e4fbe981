export function PantallaCarga() {
  return (
    <div className="carga" role="status">
      <img className="carga-logo" src="/rukcantarel-pro-logo.png" alt="RukCantarel" />
      <div className="carga-rueda" aria-hidden="true" />
      <p className="carga-texto">Preparando la rockola…</p>
    </div>
  );
}
