import { useEffect, useRef, useState, type FormEvent } from 'react';
import { versionApp } from '../shell';
import { textoDeError } from '../comun/errores';
import { propsOcupado } from '../comun/ocupado';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import { SERVIDOR_PREDETERMINADO } from '../comun/servidorCuenta';
import { direccionDeEntrada, textoFalloEntrada } from './entrada';
import './entrar.css';

export interface PropsPantallaEntrar {
  servidor: string;
  onEntrar: (servidor: string, usuario: string, clave: string) => Promise<void>;
  onLocal: () => void;
}

export const TEXTO_FALTAN_DATOS = 'Escribe tu usuario y tu contraseña.';

// The full-screen login shown while the music comes from the server and no account is linked.
// The root view does the saving; this screen checks the form and shows what went wrong.
export function PantallaEntrar({ servidor: servidorInicial, onEntrar, onLocal }: PropsPantallaEntrar) {
  const [usuario, setUsuario] = useState('');
  const [clave, setClave] = useState('');
  const [mostrarClave, setMostrarClave] = useState(false);
  const [servidor, setServidor] = useState(servidorInicial || SERVIDOR_PREDETERMINADO);
  const [avanzado, setAvanzado] = useState(false);
  const [mensaje, setMensaje] = useState('');
  const { enCurso, correr, ocupada, montada } = usarUnaTarea<'entrar'>();
  const entrando = enCurso === 'entrar';
  const [version, setVersion] = useState('');
  const refUsuario = useRef<HTMLInputElement>(null);

  useEffect(() => {
    refUsuario.current?.focus();
    versionApp()
      .then((v) => {
        if (montada() && typeof v === 'string') setVersion(v);
      })
      .catch(() => {});
  }, [montada]);

  const enviar = (e: FormEvent) => {
    e.preventDefault();
    if (ocupada()) return;
    const nombre = usuario.trim();
    if (!nombre || !clave) {
      setMensaje(TEXTO_FALTAN_DATOS);
      return;
    }
    const direccion = direccionDeEntrada(servidor);
    if (!direccion.ok) {
      setMensaje(direccion.error);
      setAvanzado(true);
      return;
    }
    void correr('entrar', async () => {
      setMensaje('');
      try {
        await onEntrar(direccion.valor, nombre, clave);
      } catch (error) {
        if (montada()) {
          setMensaje(textoFalloEntrada(textoDeError(error)));
          setClave('');
        }
      }
    });
  };

  return (
    <main id="pantalla-entrar" className="inicio-sesion" aria-labelledby="entrar-titulo">
      <div className="is-marca" aria-hidden="true">
        <div className="is-disco">
          <img src="/icono-app.png" alt="" />
        </div>
        <h2>Tu música, tu bar, tu ambiente.</h2>
        <p>Cantarel digital con pedidos desde el celular, pantalla de TV y control total desde tu panel.</p>
      </div>
      <form className="is-tarjeta" noValidate onSubmit={enviar}>
        <img className="is-logo" src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
        <h1 id="entrar-titulo">Bienvenido</h1>
        <p className="is-sub">Inicia sesión con la cuenta de tu negocio para cargar tu catálogo.</p>
        <label className="is-campo">
          <span>Usuario</span>
          <span className="is-entrada">
            <i className="bi bi-person" aria-hidden="true" />
            <input
              ref={refUsuario}
              name="usuario"
              placeholder="tu usuario"
              autoCapitalize="none"
              autoCorrect="off"
              spellCheck={false}
              autoComplete="username"
              value={usuario}
              onChange={(e) => setUsuario(e.target.value)}
            />
          </span>
        </label>
        <label className="is-campo">
          <span>Contraseña</span>
          <span className="is-entrada">
            <i className="bi bi-lock" aria-hidden="true" />
            <input
              name="clave"
              type={mostrarClave ? 'text' : 'password'}
              placeholder="••••••••"
              autoComplete="current-password"
              value={clave}
              onChange={(e) => setClave(e.target.value)}
            />
            <button
              type="button"
              className="is-ojo"
              aria-label={mostrarClave ? 'Ocultar la contraseña' : 'Mostrar la contraseña'}
              onClick={() => setMostrarClave((m) => !m)}
            >
              <i className={`bi ${mostrarClave ? 'bi-eye-slash' : 'bi-eye'}`} aria-hidden="true" />
            </button>
          </span>
        </label>
        {mensaje && (
          <p className="is-error" role="alert">
            <i className="bi bi-exclamation-triangle-fill" aria-hidden="true" /> {mensaje}
          </p>
        )}
        <button type="submit" className="is-entrar" {...propsOcupado(entrando, true)}>
          {entrando ? (
            <>
              <span className="is-giro" aria-hidden="true" /> Entrando…
            </>
          ) : (
            <>
              <i className="bi bi-box-arrow-in-right" aria-hidden="true" /> Entrar
            </>
          )}
        </button>
        <details className="is-avanzado" open={avanzado} onToggle={(e) => setAvanzado(e.currentTarget.open)}>
          <summary>Opciones avanzadas</summary>
          <label className="is-campo">
            <span>Servidor</span>
            <span className="is-entrada">
              <i className="bi bi-cloud" aria-hidden="true" />
              <input
                name="servidor"
                placeholder={SERVIDOR_PREDETERMINADO}
                autoCapitalize="none"
                autoCorrect="off"
                spellCheck={false}
                value={servidor}
                onChange={(e) => setServidor(e.target.value)}
              />
            </span>
          </label>
        </details>
        <button type="button" className="is-local" onClick={onLocal}>
          <i className="bi bi-hdd" aria-hidden="true" /> Usar solo la música de este equipo
        </button>
        <p className="is-pie">
          ¿No tienes cuenta? Pídela al administrador de tu cantarel.{version && ` · v${version}`}
        </p>
      </form>
    </main>
  );
}
