import { useEffect, useRef, useState } from 'react';
import type { PerfilVc } from './registros';
import { handleLimpio, sinArroba } from './formatos';
import { textoErrorVc, vc } from './servicio';

const GUARDADO_MS = 2500;

interface Props {
  perfil: PerfilVc | null;
  setPerfil: (p: PerfilVc) => void;
  setAviso: (texto: string) => void;
}

export function PestanaPerfil({ perfil, setPerfil, setAviso }: Props) {
  const [handle, setHandle] = useState(perfil?.handle ?? '');
  const [nombre, setNombre] = useState(perfil?.nombre ?? '');
  const [solo, setSolo] = useState(perfil?.solo_contactos ?? false);
  const [guardado, setGuardado] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // The fields follow the profile once it arrives (and after each save).
  useEffect(() => {
    if (!perfil) return;
    setHandle(handleLimpio(perfil.handle));
    setNombre(perfil.nombre);
    setSolo(Boolean(perfil.solo_contactos));
  }, [perfil]);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const guardar = () => {
    vc.guardarPerfil({ handle: sinArroba(handle), nombre, solo_contactos: solo }).then(
      (p) => {
        setPerfil(p);
        setAviso('');
        setGuardado(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setGuardado(false), GUARDADO_MS);
      },
      (e) => setAviso(textoErrorVc(e)),
    );
  };

  return (
    <form
      className="vc-tarjeta vc-perfil"
      onSubmit={(e) => {
        e.preventDefault();
        guardar();
      }}
    >
      <p>
        Tu <b>@usuario</b> es como te encuentran tus amigos. Solo letras, números, punto y guion bajo.
      </p>
      <label>
        Usuario
        <span className="vc-arroba">
          <span aria-hidden="true">@</span>
          <input type="text" value={handle} onChange={(e) => setHandle(handleLimpio(e.target.value))} />
        </span>
      </label>
      <label>
        Nombre que verán en la llamada
        <input type="text" maxLength={40} value={nombre} onChange={(e) => setNombre(e.target.value)} />
      </label>
      <label className="vc-casilla">
        <input type="checkbox" checked={solo} onChange={(e) => setSolo(e.target.checked)} />
        Solo recibir llamadas de mis contactos
      </label>
      <button type="submit" className="vc-btn vc-principal">
        {guardado ? '✔ Guardado' : 'Guardar cambios'}
      </button>
    </form>
  );
}
