import { useState } from 'react';
import type { AccesoLlamada, Contacto } from './registros';
import type { Acciones } from './accionesHub';
import { codigoParaPersonas, digitosCodigo } from './formatos';
import { AvatarContacto, nombreContacto } from './AvatarContacto';
import { vc } from './servicio';

interface Props {
  acciones: Acciones;
  contactos: Contacto[];
  onEntrar: (acceso: AccesoLlamada) => void;
}

export function PestanaInicio({ acciones, contactos, onEntrar }: Props) {
  const [titulo, setTitulo] = useState('');
  const [digitos, setDigitos] = useState('');
  const { ocupado, ejecutar, llamar } = acciones;

  const unirme = () => {
    if (digitos.length !== 9) return;
    void ejecutar(async () => onEntrar(await vc.unirse(digitos)));
  };

  return (
    <div className="vc-inicio">
      <section className="vc-tarjeta">
        <h3>Nueva videollamada</h3>
        <p>Crea una sala y comparte el código o invita a tus contactos.</p>
        <input
          type="text"
          aria-label="Nombre de la llamada"
          maxLength={60}
          placeholder="Nombre de la llamada (opcional)"
          value={titulo}
          onChange={(e) => setTitulo(e.target.value)}
        />
        <button type="button" className="vc-btn vc-principal" disabled={ocupado} onClick={() => void llamar(titulo)}>
          <i className="bi bi-camera-video-fill" aria-hidden="true" /> Crear videollamada
        </button>
      </section>
      <section className="vc-tarjeta">
        <h3>Unirme con un código</h3>
        <p>Pide el código de 9 dígitos a quien organiza la llamada.</p>
        <input
          type="text"
          inputMode="numeric"
          aria-label="Código de la llamada"
          placeholder="123-456-789"
          value={codigoParaPersonas(digitos)}
          onChange={(e) => setDigitos(digitosCodigo(e.target.value))}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              unirme();
            }
          }}
        />
        <button type="button" className="vc-btn" disabled={ocupado || digitos.length !== 9} onClick={unirme}>
          <i className="bi bi-box-arrow-in-right" aria-hidden="true" /> Unirme
        </button>
      </section>
      {contactos.length > 0 && (
        <section className="vc-tarjeta vc-ancha">
          <h3>Llamar a un contacto</h3>
          <div className="vc-rapidos">
            {contactos.slice(0, 8).map((c) => (
              <button
                key={c.id}
                type="button"
                className="vc-rapido"
                title={`Llamar a @${c.handle}`}
                disabled={ocupado}
                onClick={() => void llamar(titulo, [c.handle])}
              >
                <AvatarContacto contacto={c} />
                <b>{nombreContacto(c)}</b>
                <small>{c.en_linea ? 'En línea' : `@${c.handle}`}</small>
              </button>
            ))}
          </div>
        </section>
      )}
    </div>
  );
}
