import { useRef, type FormEvent } from 'react';
import { ondalEntrar, ondalProbar } from '../puente/cuenta';
import { numeroEsMx } from '../comun/formato';
import { creditosFijar, turnoSaldo } from '../cuenta/almacenCuenta';
import { usarCuenta } from '../cuenta/usarCuenta';
import { BotonAccion, TarjetaAjuste } from './componentes';
import { Icono } from '../comun/Icono';
import { Campo, CampoTexto } from '../comun/campos';
import { propsOcupado } from '../comun/ocupado';
import { usarEntregaFoco } from '../comun/usarEntregaFoco';
import type { Centro } from './centro';
import type { Perfil } from '../tipos/cuenta';
import { ERROR_DIRECCION, SERVIDOR_PREDETERMINADO, validarDireccionServidor } from '../comun/servidorCuenta';

// The business keeps its clocks in central Mexico time, whatever the PC says.
const ZONA_NEGOCIO = 'America/Mexico_City';
const formatoHora = new Intl.DateTimeFormat('es-MX', {
  hour: '2-digit',
  minute: '2-digit',
  hour12: false,
  timeZone: ZONA_NEGOCIO,
});

export function horaNegocio(fecha = new Date()): string {
  return formatoHora.format(fecha);
}

function inicial(texto: string): string {
  return (texto.trim()[0] ?? 'N').toUpperCase();
}

const SIN_CUENTA = { token: '', usuario: '', nombre: '', rol: '' };

function datosPerfil(perfil: Perfil | null | undefined) {
  const p = perfil ?? {};
  return {
    usuario: typeof p.usuario === 'string' ? p.usuario : '',
    nombre: typeof p.nombre === 'string' ? p.nombre : '',
    rol: typeof p.rol === 'string' ? p.rol : '',
  };
}

function creditosDe(perfil: Perfil | null | undefined): number {
  const c = perfil?.creditos;
  return typeof c === 'number' && Number.isFinite(c) ? c : 0;
}

export function SeccionCuenta({ c }: { c: Centro }) {
  const { cuenta, efectivo, guardados, vinculada, direccionCambiada, accionEnCurso } = c;
  const ocupada = !!accionEnCurso;
  const { creditos } = usarCuenta();
  // Linking swaps the access form for the account's block and signing out swaps it back, taking
  // the pressed button (or the field that sent the form) with it: the focus goes to the first
  // button of the block that took its place.
  const refCuenta = useRef<HTMLDivElement>(null);
  usarEntregaFoco(vinculada, () => refCuenta.current?.querySelector<HTMLElement>('button'));

  const aplicarServidor = (e: FormEvent) => {
    e.preventDefault();
    if (!direccionCambiada || ocupada) return;
    void c.ejecutarAccion('servidor', async () => {
      let direccion: string;
      try {
        direccion = validarDireccionServidor(cuenta.direccion);
      } catch {
        throw new Error(ERROR_DIRECCION);
      }
      await c.guardarParcial({ servidor: direccion, ...SIN_CUENTA });
      c.fijarAviso({ texto: 'Dirección del servidor guardada.', tipo: 'exito' });
    });
  };

  const vincular = (e: FormEvent) => {
    e.preventDefault();
    void c.ejecutarAccion('acceso', async () => {
      const direccion = validarDireccionServidor(cuenta.direccion);
      if (cuenta.metodoAcceso === 'cuenta') {
        const usuario = cuenta.usuario.trim();
        if (!usuario || !cuenta.clave) throw new Error('Escribe tu usuario y contraseña.');
        // The login goes to the stored server, so a new address is stored first.
        if (direccionCambiada) await c.guardarParcial({ servidor: direccion, ...SIN_CUENTA });
        const turno = turnoSaldo('lectura');
        const r = await ondalEntrar(usuario, cuenta.clave);
        await c.guardarParcial({ servidor: direccion, token: r.token, ...datosPerfil(r.perfil), fuente: 'servidor' });
        creditosFijar(creditosDe(r.perfil), turno);
        if (c.montada()) cuenta.setClave('');
      } else {
        const token = cuenta.token.trim();
        if (!token) throw new Error('Pega el token de tu dispositivo.');
        const turno = turnoSaldo('lectura');
        const perfil = await ondalProbar(direccion, token);
        await c.guardarParcial({ servidor: direccion, token, ...datosPerfil(perfil), fuente: 'servidor' });
        creditosFijar(creditosDe(perfil), turno);
        if (c.montada()) cuenta.setToken('');
      }
      if (c.montada()) cuenta.setMostrarClave(false);
      c.fijarAviso({ texto: 'Cuenta vinculada. Tu catálogo se está actualizando.', tipo: 'exito' });
    });
  };

  const comprobar = () =>
    void c.ejecutarAccion('conexion', async () => {
      if (!vinculada) throw new Error('Vincula una cuenta o un token para comprobar la conexión.');
      try {
        const turno = turnoSaldo('lectura');
        const perfil = await ondalProbar(guardados.servidor, guardados.token);
        creditosFijar(creditosDe(perfil), turno);
        if (c.montada()) cuenta.setVerificacion({ bien: true, perfil, hora: horaNegocio() });
        c.fijarAviso({ texto: 'Conexión verificada. Tu cuenta respondió correctamente.', tipo: 'exito' });
      } catch (e) {
        if (c.montada()) cuenta.setVerificacion({ bien: false, hora: '' });
        throw e;
      }
    });

  const salir = () =>
    void c.ejecutarAccion('salir', async () => {
      await c.guardarParcial({ ...SIN_CUENTA, fuente: 'local' });
      creditosFijar(0);
      c.fijarAviso({ texto: 'Sesión cerrada. Puedes vincular otra cuenta cuando quieras.', tipo: 'info' });
    });

  const v = cuenta.verificacion;
  return (
    <div className="aj-cuenta">
      <TarjetaAjuste titulo="Servidor Ondal" texto="La dirección que conecta esta cantarel con tu catálogo." icono="cloud">
        <form className="aj-form" onSubmit={aplicarServidor}>
          <CampoTexto
            etiqueta="Dirección del servidor"
            id="aj-direccion"
            type="url"
            required
            spellCheck={false}
            placeholder={SERVIDOR_PREDETERMINADO}
            valor={cuenta.direccion}
            onChange={cuenta.setDireccion}
          />
          {direccionCambiada && (
            <p className="aj-nota advertencia">
              <Icono nombre="exclamation-triangle" /> Al aplicar otra dirección, tendrás que volver a vincular tu cuenta.
            </p>
          )}
          <div className="aj-botones">
            <BotonAccion
              accion="servidor"
              enCurso={accionEnCurso}
              etiqueta="Aplicar servidor"
              ocupado="Aplicando…"
              icono="check2"
              tipo="submit"
              deshabilitado={!direccionCambiada}
            />
          </div>
        </form>
        <hr className="aj-separador" />
        {vinculada ? (
          <div className="aj-perfil-bloque" ref={refCuenta}>
            <div className="aj-perfil">
              <span className="aj-insignia grande">{inicial(c.nombreMostrado)}</span>
              <div>
                <h3>{c.nombreMostrado}</h3>
                <span className="aj-pildora">
                  <Icono nombre="shield-check" /> {efectivo.rol || 'Dispositivo'}
                </span>
              </div>
            </div>
            <dl className="aj-filas">
              <div>
                <dt>Usuario</dt>
                <dd>{efectivo.usuario || 'Acceso por dispositivo'}</dd>
              </div>
              <div>
                <dt>Saldo del catálogo</dt>
                <dd>{creditos === null ? '—' : numeroEsMx(creditos)} créditos</dd>
              </div>
              <div>
                <dt>Última verificación</dt>
                <dd>{v ? (v.bien ? `Correcta · ${v.hora}` : 'No se pudo conectar') : 'Pendiente de comprobar'}</dd>
              </div>
            </dl>
            <div className="aj-botones">
              <BotonAccion
                accion="conexion"
                enCurso={accionEnCurso}
                etiqueta="Comprobar conexión"
                ocupado="Comprobando…"
                icono="wifi"
                clase="aj-btn aj-btn-primario"
                deshabilitado={direccionCambiada}
                onClick={comprobar}
              />
              <BotonAccion
                accion="salir"
                enCurso={accionEnCurso}
                etiqueta="Cerrar sesión"
                ocupado="Cerrando sesión…"
                icono="box-arrow-right"
                clase="aj-btn aj-btn-peligro"
                onClick={salir}
              />
            </div>
          </div>
        ) : (
          <div className="aj-acceso" ref={refCuenta}>
            <div className="aj-conmutador aj-segmentado" role="group" aria-label="Método de acceso">
              <button
                type="button"
                aria-pressed={cuenta.metodoAcceso === 'cuenta'}
                onClick={() => cuenta.setMetodoAcceso('cuenta')}
              >
                <Icono nombre="person" /> Usuario y contraseña
              </button>
              <button
                type="button"
                aria-pressed={cuenta.metodoAcceso === 'token'}
                onClick={() => cuenta.setMetodoAcceso('token')}
              >
                <Icono nombre="key" /> Token de dispositivo
              </button>
            </div>
            <form className="aj-form" onSubmit={vincular}>
              {cuenta.metodoAcceso === 'cuenta' ? (
                <>
                  <CampoTexto
                    etiqueta="Usuario"
                    required
                    autoComplete="username"
                    placeholder="Tu usuario de Ondal"
                    ocupado={ocupada}
                    valor={cuenta.usuario}
                    onChange={cuenta.setUsuario}
                  />
                  <Campo etiqueta="Contraseña">
                    <span className="aj-campo-clave">
                      <input
                        required
                        type={cuenta.mostrarClave ? 'text' : 'password'}
                        autoComplete="current-password"
                        placeholder="Tu contraseña"
                        readOnly={ocupada}
                        {...propsOcupado(ocupada)}
                        value={cuenta.clave}
                        onChange={(e) => cuenta.setClave(e.target.value)}
                      />
                      <button
                        type="button"
                        className="aj-ojo"
                        {...propsOcupado(ocupada)}
                        aria-label={cuenta.mostrarClave ? 'Ocultar contraseña' : 'Mostrar contraseña'}
                        onClick={() => cuenta.setMostrarClave((m) => !m)}
                      >
                        <Icono nombre={cuenta.mostrarClave ? 'eye-slash' : 'eye'} />
                      </button>
                    </span>
                  </Campo>
                </>
              ) : (
                <CampoTexto
                  etiqueta="Token del dispositivo"
                  required
                  type="password"
                  autoComplete="off"
                  spellCheck={false}
                  placeholder="Pega el token de tu panel"
                  ocupado={ocupada}
                  valor={cuenta.token}
                  onChange={cuenta.setToken}
                />
              )}
              <div className="aj-botones">
                <BotonAccion
                  accion="acceso"
                  enCurso={accionEnCurso}
                  etiqueta="Vincular cuenta"
                  ocupado="Vinculando…"
                  icono="link-45deg"
                  clase="aj-btn aj-btn-primario"
                  tipo="submit"
                />
              </div>
            </form>
          </div>
        )}
      </TarjetaAjuste>
      <div className="aj-columna">
        <TarjetaAjuste
          titulo="Un acceso, tu catálogo"
          texto="Usa el usuario de tu cuenta o el token del dispositivo que obtienes en tu panel de Ondal."
          icono="shield-check"
        >
          <ul className="aj-lista aj-lista-check">
            <li>
              <Icono nombre="check2" /> Catálogo y favoritos de tu cuenta
            </li>
            <li>
              <Icono nombre="check2" /> Créditos y control remoto del bar
            </li>
            <li>
              <Icono nombre="check2" /> Preferencias guardadas en este equipo
            </li>
          </ul>
        </TarjetaAjuste>
        <div className="aj-nota-caja">
          <Icono nombre="question-circle" />
          <div>
            <strong>¿Necesitas acceso?</strong>
            <p>
              Pide al administrador del sistema tu usuario o el token de este dispositivo. La comprobación de conexión
              consulta el estado de tu cuenta.
            </p>
          </div>
        </div>
      </div>
    </div>
  );
}
