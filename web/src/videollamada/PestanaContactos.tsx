import { useEffect, useRef, useState } from 'react';
import type { Contacto } from './registros';
import type { Acciones } from './accionesHub';
import { sinArroba } from './formatos';
import { AvatarContacto, nombreContacto } from './AvatarContacto';
import { CampoArroba } from './CampoArroba';
import { textoErrorVc, vc } from './servicio';

const ESPERA_BUSQUEDA_MS = 350;

interface Props {
  acciones: Acciones;
  contactos: Contacto[];
  setContactos: (lista: Contacto[]) => void;
  setEscapeLocal: (si: boolean) => void;
}

const listaDe = (r: { contactos?: Contacto[] } | null) => (Array.isArray(r?.contactos) ? r.contactos : []);

export function PestanaContactos({ acciones, contactos, setContactos, setEscapeLocal }: Props) {
  const { ocupado, llamar, setAviso } = acciones;
  const [handle, setHandle] = useState('');
  const [alias, setAlias] = useState('');
  const [hallazgo, setHallazgo] = useState('');
  const [editando, setEditando] = useState<Contacto['id'] | null>(null);
  const [apodo, setApodo] = useState('');
  const busqueda = useRef(0);

  const buscado = sinArroba(handle).toLowerCase();
  const valido = buscado.length >= 3;

  // The look-up waits for the typing to pause; only the newest answer counts.
  useEffect(() => {
    const n = ++busqueda.current;
    if (!valido) {
      setHallazgo('');
      return;
    }
    const t = setTimeout(() => {
      vc.buscar(sinArroba(handle)).then(
        (r) => {
          if (n !== busqueda.current) return;
          if (r.es_yo) setHallazgo('Ese eres tú.');
          else if (r.ya_contacto) setHallazgo('Ya está en tus contactos.');
          else if (r.existe) setHallazgo(`✔ ${r.nombre} (@${r.handle})`);
          else setHallazgo('No existe ese usuario.');
        },
        () => {},
      );
    }, ESPERA_BUSQUEDA_MS);
    return () => clearTimeout(t);
  }, [handle, valido]);

  useEffect(() => setEscapeLocal(editando !== null), [editando, setEscapeLocal]);
  useEffect(() => () => setEscapeLocal(false), [setEscapeLocal]);

  const operar = (hacer: () => Promise<{ contactos: Contacto[] }>, despues?: () => void) =>
    hacer().then(
      (r) => {
        setContactos(listaDe(r));
        despues?.();
      },
      (e) => setAviso(textoErrorVc(e)),
    );

  const guardar = () => {
    if (!valido) return;
    void operar(
      () => vc.agregarContacto(sinArroba(handle), alias.trim() || undefined),
      () => {
        setHandle('');
        setAlias('');
        setAviso('');
      },
    );
  };

  return (
    <div className="vc-contactos">
      <form
        className="vc-tarjeta vc-form-contacto"
        onSubmit={(e) => {
          e.preventDefault();
          guardar();
        }}
      >
        <CampoArroba etiqueta="Usuario del amigo" placeholder="usuario del amigo" valor={handle} onChange={setHandle} />
        <input
          type="text"
          aria-label="Apodo"
          maxLength={40}
          placeholder="Apodo (opcional)"
          value={alias}
          onChange={(e) => setAlias(e.target.value)}
        />
        <button type="submit" className="vc-btn" disabled={!valido}>
          <i className="bi bi-person-plus-fill" aria-hidden="true" /> Guardar
        </button>
        {hallazgo !== '' && <p className="vc-hallazgo">{hallazgo}</p>}
      </form>

      {contactos.length === 0 ? (
        <p className="vc-vacio">
          Guarda a tus amigos con su <b>@usuario</b> para llamarlos con un toque.
        </p>
      ) : (
        <ul className="vc-lista">
          {contactos.map((c) => {
            const visible = nombreContacto(c);
            return (
              <li key={c.id} className="vc-contacto">
                <AvatarContacto contacto={c} />
                <div className="vc-contacto-texto">
                  {editando === c.id ? (
                    <input
                      type="text"
                      aria-label="Nuevo apodo"
                      maxLength={40}
                      autoFocus
                      value={apodo}
                      onChange={(e) => setApodo(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') {
                          e.preventDefault();
                          void operar(() => vc.editarContacto(c.id, apodo), () => setEditando(null));
                        } else if (e.key === 'Escape') {
                          e.preventDefault();
                          e.stopPropagation();
                          setEditando(null);
                        }
                      }}
                    />
                  ) : (
                    <b>{visible}</b>
                  )}
                  <small>
                    @{c.handle}
                    {c.en_linea ? ' · en línea' : ''}
                  </small>
                </div>
                <button
                  type="button"
                  className="vc-icono vc-verde"
                  aria-label={`Videollamada con ${visible}`}
                  disabled={ocupado}
                  onClick={() => void llamar('', [c.handle])}
                >
                  <i className="bi bi-camera-video-fill" aria-hidden="true" />
                </button>
                <button
                  type="button"
                  className="vc-icono"
                  aria-label="Cambiar apodo"
                  onClick={() => {
                    setApodo(c.alias);
                    setEditando(c.id);
                  }}
                >
                  <i className="bi bi-pencil" aria-hidden="true" />
                </button>
                <button
                  type="button"
                  className="vc-icono vc-rojo"
                  aria-label={`Eliminar a ${visible}`}
                  onClick={() => void operar(() => vc.borrarContacto(c.id))}
                >
                  <i className="bi bi-trash" aria-hidden="true" />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
