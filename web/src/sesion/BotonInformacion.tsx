import { useRef, useState } from 'react';
import { versionApp } from '../shell';
import { ondalEstado } from '../puente/cuenta';
import { EnlaceExterno } from '../comun/EnlaceExterno';
import { SERVIDOR_PREDETERMINADO } from '../comun/servidorCuenta';
import { usarDialogo } from '../comun/usarDialogo';
import type { Teclado } from '../tipos/ajustes';
import { teclaEnDialogo } from '../teclado/teclasDialogo';
import { DESARROLLADOR_INCLUIDO, desarrolladorCombinar, filasContacto, type Desarrollador } from './contacto';
import '../comun/dialogo.css';
import './informacion.css';

export const URL_CREDITOS_PORTADAS = `${SERVIDOR_PREDETERMINADO}/portadas/creditos`;

// The header's information button and the dialog it opens: what the system is, who made it
// and how to reach them. The developer's data comes from the account each time it opens;
// every failure is silent and leaves what was shown before.
export function BotonInformacion({ teclado }: { teclado: Teclado }) {
  const [abierto, setAbierto] = useState(false);
  const [version, setVersion] = useState('');
  const [desarrollador, setDesarrollador] = useState<Desarrollador>(DESARROLLADOR_INCLUIDO);
  // Answers of an opening that has since been closed are dropped.
  const apertura = useRef(0);

  const abrir = () => {
    const esta = ++apertura.current;
    setAbierto(true);
    versionApp()
      .then((v) => {
        if (apertura.current === esta && typeof v === 'string') setVersion(v);
      })
      .catch(() => {});
    ondalEstado()
      .then((r) => {
        const d = r?.perfil?.desarrollador;
        if (apertura.current === esta && d && typeof d === 'object') setDesarrollador(desarrolladorCombinar(d));
      })
      .catch(() => {});
  };
  const cerrar = () => {
    apertura.current++;
    setAbierto(false);
  };
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(abierto, cerrar, {
    alTeclear: (e, panel) => teclaEnDialogo(e, panel, teclado, 'orden'),
  });

  const filas = filasContacto(desarrollador);
  return (
    <>
      <button
        type="button"
        className="kv-wifi kv-info"
        aria-label="Información del desarrollador"
        title="Información"
        onClick={abrir}
      >
        <i className="bi bi-info-circle" aria-hidden="true" />
      </button>
      {abierto && (
        <div className="rk-capa op-fondo info-capa" {...propsFondo}>
          <div ref={refPanel} className="rk-dialogo info-modal" role="dialog" aria-modal="true" aria-labelledby="info-titulo">
            <header className="rk-dialogo-cabecera">
              <div>
                <span className="rk-dialogo-ceja">INFORMACIÓN</span>
                <h2 id="info-titulo">
                  <i className="bi bi-info-circle" aria-hidden="true" /> Sobre RukCantarel
                </h2>
              </div>
              <button type="button" className="rk-dialogo-cerrar" aria-label="Cerrar información" onClick={cerrar}>
                <i className="bi bi-x-lg" aria-hidden="true" />
              </button>
            </header>
            <div className="info-marca">
              <img src="/rukcantarel-pro-logo.png" alt="RukCantarel Pro" />
              <div>
                <strong>RukCantarel Pro</strong>
                <small>{version ? `Versión ${version}` : 'Cantarel digital'}</small>
              </div>
            </div>
            <div className="info-dev">
              <span className="info-etiqueta">Desarrollado por</span>
              <span className="info-nombre">{desarrollador.nombre}</span>
              {desarrollador.descripcion && <p>{desarrollador.descripcion}</p>}
            </div>
            {filas.length > 0 && (
              <ul className="info-contacto">
                {filas.map((f) => (
                  <li key={f.icono}>
                    <i className={`bi bi-${f.icono}`} aria-hidden="true" />
                    <div>
                      <small>{f.etiqueta}</small>
                      {f.url ? <EnlaceExterno url={f.url}>{f.texto}</EnlaceExterno> : <strong>{f.texto}</strong>}
                    </div>
                  </li>
                ))}
              </ul>
            )}
            <p className="info-nota">
              Las portadas de los artistas provienen de Wikimedia Commons y Cover Art Archive.{' '}
              <EnlaceExterno url={URL_CREDITOS_PORTADAS}>Ver créditos</EnlaceExterno>
            </p>
            <div className="op-acciones">
              <button type="button" className="aj-btn" onClick={cerrar}>
                Cerrar
              </button>
            </div>
          </div>
        </div>
      )}
    </>
  );
}
