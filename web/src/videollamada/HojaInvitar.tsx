import { useEffect, useState } from 'react';
import { usarDialogo } from '../comun/usarDialogo';
import type { AccesoLlamada, Contacto } from './registros';
import { sinArroba } from './formatos';
import { AvatarContacto, nombreContacto } from './AvatarContacto';
import { CampoArroba } from './CampoArroba';
import { textoErrorVc, vc } from './servicio';

interface Props {
  acceso: AccesoLlamada;
  codigo: string;
  // Participants present, oneself included, and the most the call takes.
  presentes: number;
  max: number;
  onCerrar: () => void;
}

export function HojaInvitar({ acceso, codigo, presentes, max, onCerrar }: Props) {
  const { refPanel, propsFondo } = usarDialogo<HTMLDivElement>(true, onCerrar);
  const [contactos, setContactos] = useState<Contacto[] | null>(null);
  const [handle, setHandle] = useState('');
  const [estados, setEstados] = useState<Map<string, string>>(new Map());
  const llena = presentes >= max;

  useEffect(() => {
    let vivo = true;
    vc.contactos().then(
      (r) => vivo && setContactos(Array.isArray(r?.contactos) ? r.contactos : []),
      () => vivo && setContactos([]),
    );
    return () => {
      vivo = false;
    };
  }, []);

  const fijar = (h: string, texto: string) => setEstados((m) => new Map(m).set(h, texto));

  const invitar = (h: string) => {
    fijar(h, '…');
    vc.invitar(acceso.codigo, h).then(
      (r) => fijar(h, r?.nota || (r?.en_linea === false ? 'Invitación enviada (sin conexión ahora)' : 'Llamando…')),
      (e) => fijar(h, textoErrorVc(e)),
    );
  };

  const deContactos = new Set((contactos ?? []).map((c) => c.handle));
  const escritos = [...estados].filter(([h]) => !deContactos.has(h));

  return (
    <div className="vc-fondo vc-fondo-hoja" {...propsFondo}>
      <div className="vc-hoja" role="dialog" aria-modal="true" aria-label="Agregar personas" ref={refPanel}>
        <header className="vc-hoja-cabecera">
          <h3>Agregar personas</h3>
          <button type="button" className="vc-cerrar" onClick={onCerrar}>
            Cerrar
          </button>
        </header>
        <p className="vc-cupo">
          {presentes} de {max} en la llamada{llena ? ' · llena' : ''}. También pueden entrar con el código{' '}
          <b>{codigo}</b>.
        </p>
        <form
          className="vc-form-invitar"
          onSubmit={(e) => {
            e.preventDefault();
            const h = sinArroba(handle);
            if (h === '' || llena) return;
            invitar(h);
            setHandle('');
          }}
        >
          <CampoArroba etiqueta="Usuario a invitar" placeholder="usuario" valor={handle} onChange={setHandle} limite={null} />
          <button type="submit" className="vc-btn" disabled={sinArroba(handle) === '' || llena}>
            Invitar
          </button>
        </form>
        {escritos.length > 0 && (
          <ul className="vc-lista vc-escritos">
            {escritos.map(([h, texto]) => (
              <li key={h}>
                @{h}: {texto}
              </li>
            ))}
          </ul>
        )}
        {contactos !== null && contactos.length === 0 && <p className="vc-vacio">Aún no tienes contactos guardados.</p>}
        {contactos !== null && contactos.length > 0 && (
          <ul className="vc-lista">
            {contactos.map((c) => {
              const estado = estados.get(c.handle);
              const visible = nombreContacto(c);
              return (
                <li key={c.id} className="vc-contacto">
                  <AvatarContacto contacto={c} />
                  <div className="vc-contacto-texto">
                    <b>{visible}</b>
                    <small>{estado ?? `@${c.handle}`}</small>
                  </div>
                  <button
                    type="button"
                    className="vc-btn"
                    aria-label={`Invitar a ${visible}`}
                    disabled={llena || estado !== undefined}
                    onClick={() => invitar(c.handle)}
                  >
                    Invitar
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </div>
  );
}
