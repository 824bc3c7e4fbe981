import { useCallback, useEffect, useRef, useState } from 'react';
import { usarDialogo } from '../comun/usarDialogo';
import { usarSondeo } from '../comun/usarSondeo';
import { usarUnaTarea } from '../comun/usarUnaTarea';
import type { AccesoLlamada, Contacto, PerfilVc } from './registros';
import { textoErrorVc, vc } from './servicio';
import type { Acciones } from './accionesHub';
import { PestanaInicio } from './PestanaInicio';
import { PestanaContactos } from './PestanaContactos';
import { PestanaRecientes } from './PestanaRecientes';
import { PestanaPerfil } from './PestanaPerfil';

type Pestana = 'inicio' | 'contactos' | 'recientes' | 'perfil';

const PESTANAS: { id: Pestana; texto: string; icono: string }[] = [
  { id: 'inicio', texto: 'Inicio', icono: 'bi-camera-video' },
  { id: 'contactos', texto: 'Contactos', icono: 'bi-people' },
  { id: 'recientes', texto: 'Recientes', icono: 'bi-clock' },
  { id: 'perfil', texto: 'Mi perfil', icono: 'bi-person' },
];

const REFRESCO_CONTACTOS_MS = 8000;

interface Props {
  aviso: string;
  setAviso: (texto: string) => void;
  onCerrar: () => void;
  onEntrar: (acceso: AccesoLlamada) => void;
}

export function HubVideollamadas({ aviso, setAviso, onCerrar, onEntrar }: Props) {
  const [pestana, setPestana] = useState<Pestana>('inicio');
  const [perfil, setPerfil] = useState<PerfilVc | null>(null);
  const [contactos, setContactos] = useState<Contacto[]>([]);
  const { enCurso, correr } = usarUnaTarea<'accion'>();
  // A field that uses Escape itself (renaming a contact) keeps the hub open.
  const [escapeLocal, setEscapeLocal] = useState(false);
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCerrar, { cerrarConEscape: !escapeLocal });

  const refAviso = useRef(setAviso);
  refAviso.current = setAviso;

  useEffect(() => {
    let vivo = true;
    vc.perfil().then(
      (p) => vivo && setPerfil(p),
      (e) => vivo && refAviso.current(textoErrorVc(e)),
    );
    return () => {
      vivo = false;
    };
  }, []);
  usarSondeo('contactos', { alInicio: true, cada: REFRESCO_CONTACTOS_MS }, (vigente) => {
    vc.contactos().then(
      (r) => vigente() && Array.isArray(r?.contactos) && setContactos(r.contactos),
      () => {},
    );
  });

  const ejecutar = useCallback(
    async (accion: () => Promise<void>) => {
      await correr('accion', async () => {
        refAviso.current('');
        try {
          await accion();
        } catch (e) {
          refAviso.current(textoErrorVc(e));
        }
      });
    },
    [correr],
  );

  const refEntrar = useRef(onEntrar);
  refEntrar.current = onEntrar;
  const llamar = useCallback(
    (titulo: string, invitar?: string[]) =>
      ejecutar(async () => {
        const acceso = await vc.crear(titulo.trim() || undefined, invitar);
        refEntrar.current(acceso);
      }),
    [ejecutar],
  );

  const acciones: Acciones = { ocupado: enCurso !== '', ejecutar, llamar, setAviso };

  return (
    <div className="vc-fondo" {...propsFondo}>
      <div className="vc-hub" role="dialog" aria-modal="true" aria-label="Videollamadas" ref={refPanel}>
        <header className="vc-hub-cabecera">
          <i className="bi bi-camera-video-fill vc-hub-icono" aria-hidden="true" />
          <div className="vc-hub-titulo">
            <h2>Videollamadas</h2>
            {perfil && (
              <span className="vc-tu">
                Tú: <b>@{perfil.handle}</b>
              </span>
            )}
          </div>
          <button type="button" className="vc-cerrar" aria-label="Cerrar" onClick={onCerrar}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </header>
        <div className="vc-pestanas" role="tablist">
          {PESTANAS.map((p) => (
            <button
              key={p.id}
              type="button"
              role="tab"
              aria-selected={pestana === p.id}
              aria-label={p.texto}
              className={pestana === p.id ? 'activa' : undefined}
              onClick={() => setPestana(p.id)}
            >
              <i className={`bi ${p.icono}`} aria-hidden="true" />
              <span className="vc-pestana-texto">{p.texto}</span>
            </button>
          ))}
        </div>
        {aviso !== '' && (
          <div className="vc-aviso" role="alert" onClick={() => setAviso('')}>
            {aviso}
          </div>
        )}
        <div className="vc-hub-cuerpo" role="tabpanel">
          {pestana === 'inicio' && <PestanaInicio acciones={acciones} contactos={contactos} onEntrar={onEntrar} />}
          {pestana === 'contactos' && (
            <PestanaContactos
              acciones={acciones}
              contactos={contactos}
              setContactos={setContactos}
              setEscapeLocal={setEscapeLocal}
            />
          )}
          {pestana === 'recientes' && <PestanaRecientes setAviso={setAviso} />}
          {pestana === 'perfil' && <PestanaPerfil perfil={perfil} setPerfil={setPerfil} setAviso={setAviso} />}
        </div>
      </div>
    </div>
  );
}
