import { useState } from 'react';

// On-screen keys for the Wi-Fi key: a cabinet has only arrows and one button, and a network
// key is case-sensitive, so letters come in both cases, with digits and the usual symbols.

const MINUSCULAS = [...'qwertyuiop', ...'asdfghjklñ', ...'zxcvbnm'];
const SIMBOLOS = [...'1234567890', ...'-_.@#$%&*!', ...'?+=/:;,()'];

export function TecladoClave({ onTecla, onBorrar }: { onTecla: (c: string) => void; onBorrar: () => void }) {
  const [mayusculas, setMayusculas] = useState(false);
  const [simbolos, setSimbolos] = useState(false);
  const teclas = simbolos ? SIMBOLOS : MINUSCULAS.map((c) => (mayusculas ? c.toUpperCase() : c));
  return (
    <div className="wifi-teclado" role="group" aria-label="Teclado en pantalla">
      <div className="wifi-teclas">
        {teclas.map((c) => (
          <button key={c} type="button" className="wifi-tecla" onClick={() => onTecla(c)}>
            {c}
          </button>
        ))}
      </div>
      <div className="wifi-teclas-util">
        {!simbolos && (
          <button
            type="button"
            className={mayusculas ? 'wifi-tecla activa' : 'wifi-tecla'}
            aria-pressed={mayusculas}
            onClick={() => setMayusculas((m) => !m)}
          >
            Mayús
          </button>
        )}
        <button type="button" className="wifi-tecla" onClick={() => setSimbolos((s) => !s)}>
          {simbolos ? 'abc' : '123 #'}
        </button>
        <button type="button" className="wifi-tecla" onClick={() => onTecla(' ')}>
          Espacio
        </button>
        <button type="button" className="wifi-tecla" aria-label="Borrar" onClick={onBorrar}>
          <i className="bi bi-backspace" aria-hidden="true" /> Borrar
        </button>
      </div>
    </div>
  );
}
