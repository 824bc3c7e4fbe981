import { useState } from 'react';
import { EVENTO_VIDEOLLAMADA, eventoEmitir } from '../comun/eventos';
import { DialogoWifi } from '../sistema/DialogoWifi';
import { ControlesRapidos } from '../sistema/ControlesRapidos';
import { BotonInformacion } from '../sesion/BotonInformacion';
import { tecladoEfectivo } from '../teclado/teclas';
import type { ContextoVista } from './contexto';

const LOGO = '/rukcantarel-pro-logo.png';

// The bar's logo, or the product's when none is set or it does not load.
export function LogoCantarel({ url, className }: { url: string; className: string }) {
  const [fallo, setFallo] = useState<string | null>(null);
  const src = url && url !== fallo ? url : LOGO;
  return (
    <img
      className={className}
      src={src}
      alt="RukCantarel"
      onError={() => {
        if (src !== LOGO) setFallo(src);
      }}
    />
  );
}

// The buttons every skin's top bar carries at its right.
export function BotonesCabecera({ v, brillo, onBrillo }: { v: ContextoVista; brillo: number; onBrillo: (b: number) => void }) {
  const { estado } = v.rep;
  return (
    <>
      <DialogoWifi teclado={tecladoEfectivo(v.ajustes)} skin={v.skin} />
      <button
        type="button"
        className="kv-wifi vc-boton"
        aria-label="Videollamadas"
        title="Videollamadas"
        onClick={() => eventoEmitir(EVENTO_VIDEOLLAMADA)}
      >
        <i className="bi bi-camera-video-fill" aria-hidden="true" />
      </button>
      <BotonInformacion teclado={tecladoEfectivo(v.ajustes)} />
      <ControlesRapidos
        volumen={estado.volumen}
        silenciado={estado.silenciado}
        brillo={brillo}
        titulo={estado.actual?.titulo ?? ''}
        sonando={estado.sonando}
        preparando={estado.preparando}
        onVolumen={v.rep.setVolumen}
        onSilenciado={v.rep.setSilenciado}
        onBrillo={onBrillo}
        onPausa={v.rep.alternar}
        teclado={tecladoEfectivo(v.ajustes)}
        skin={v.skin}
      />
    </>
  );
}

function BotonBuscar({ v }: { v: ContextoVista }) {
  return (
    <button
      type="button"
      className="kv-boton-redondo kv-buscar"
      aria-label="Abrir búsqueda"
      title="Buscar canción o artista"
      onClick={v.abrirBuscador}
    >
      <i className="bi bi-search" aria-hidden="true" />
      {v.e.busqueda !== '' && <span className="kv-punto-aviso" aria-hidden="true" />}
    </button>
  );
}

// Header of the first and second skins.
export function CabeceraCantarel({ v, brillo, onBrillo }: { v: ContextoVista; brillo: number; onBrillo: (b: number) => void }) {
  const nombre = v.ajustes.nombre?.trim();
  return (
    <header className="kv-cabecera">
      <LogoCantarel url={v.ajustes.logoUrl} className="kv-logo-ondal" />
      {nombre && <p className="kv-cabecera-nombre">{nombre}</p>}
      <div className="kv-cabecera-botones">
        <BotonesCabecera v={v} brillo={brillo} onBrillo={onBrillo} />
        <BotonBuscar v={v} />
      </div>
    </header>
  );
}
