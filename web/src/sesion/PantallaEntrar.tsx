export interface PropsPantallaEntrar {
  servidor: string;
  onEntrar: (servidor: string, usuario: string, clave: string) => Promise<void>;
  onLocal: () => void;
}

// Placeholder of the login screen: signing in is not in this build yet, but the operator can
// switch to the music of this PC.
export function PantallaEntrar({ onLocal }: PropsPantallaEntrar) {
  return (
    <main id="pantalla-entrar" className="entrar-ranura" data-ranura="entrar" aria-labelledby="entrar-titulo">
      <img src="/icono-app.png" alt="" className="entrar-icono" />
      <h1 id="entrar-titulo">Conecta tu cuenta Ondal</h1>
      <p>El inicio de sesión con la cuenta del servidor todavía no está disponible en esta versión.</p>
      <button type="button" className="btn-oro" onClick={onLocal}>
        Usar solo la música de este equipo
      </button>
    </main>
  );
}
