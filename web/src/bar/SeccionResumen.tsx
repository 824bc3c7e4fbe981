import { useState } from 'react';
import type { ComandoRemoto, PanelBar } from './usarPanelBar';
import { propsOcupado } from '../comun/ocupado';
import { barrasRanking } from './reglas';
import { Icono } from '../comun/Icono';
import { numeroEsMx } from '../comun/formato';
import { ListaConFecha, TarjetaBar, Vacio } from './piezas';
import { NotaMonedas } from '../cobro/NotaMonedas';

export function SeccionResumen({ p }: { p: PanelBar }) {
  // While an operation runs every button keeps its place and the focus and takes no press
  // (comun/ocupado.ts); the one that started it says it is busy.
  const ocupado = p.ocupado !== '';
  const [ultimo, setUltimo] = useState<ComandoRemoto | null>(null);
  const comando = (c: ComandoRemoto) => {
    setUltimo(c);
    p.comando(c);
  };
  const botonComando = (c: ComandoRemoto) => propsOcupado(ocupado, p.ocupado === 'comando' && ultimo === c);
  const perfil = p.control?.perfil;
  const ahora = p.control?.ahora ?? null;
  const ranking = barrasRanking(p.historial?.populares ?? []);
  const ultimas = (p.historial?.reproducciones ?? []).slice(0, 6);
  const equipoListado = p.sesiones.some((s) => s.id === p.equipo);

  return (
    <div className="bar-rejilla">
      <TarjetaBar titulo="Ahora en la cantarel" subtitulo="Actividad de tu cuenta" icono="broadcast">
        <p className="bar-ahora-pista">{ahora?.pista || 'Lista para tu próxima canción'}</p>
        <p className="bar-ahora-cuando">{ahora?.cuando || 'Elige una canción en la pantalla principal'}</p>
        <label className="bar-campo">
          <span>Equipo que quieres controlar</span>
          <select value={p.equipo} onChange={(e) => p.fijar({ equipo: e.target.value })}>
            {p.sesiones.length === 0 && <option value={p.equipo}>Sin equipos vinculados</option>}
            {p.equipo && !equipoListado && p.sesiones.length > 0 && (
              <option value={p.equipo}>{p.equipo.slice(0, 8)}</option>
            )}
            {p.sesiones.map((s, i) => (
              <option key={s.id ?? i} value={s.id ?? ''}>
                {`${s.nombre ?? ''} · ${(s.id ?? '').slice(0, 8)}`}
              </option>
            ))}
          </select>
        </label>
        <div className="bar-botones">
          <button type="button" className="bar-btn" {...botonComando('play_pause')} onClick={() => comando('play_pause')}>
            <Icono nombre="pause-circle" /> <span>Pausa / continuar</span>
          </button>
          <button type="button" className="bar-btn" {...botonComando('next')} onClick={() => comando('next')}>
            <Icono nombre="skip-forward-fill" /> <span>Siguiente</span>
          </button>
        </div>
        <label className="bar-campo bar-volumen">
          <span>
            Volumen remoto <strong>{`${p.volumen}%`}</strong>
          </span>
          <input
            type="range"
            min={0}
            max={100}
            value={p.volumen}
            onChange={(e) => p.fijar({ volumen: Number(e.target.value) })}
          />
        </label>
        <div className="bar-botones">
          <button type="button" className="bar-btn" {...botonComando('volume')} onClick={() => comando('volume')}>
            <Icono nombre="volume-up-fill" /> <span>Aplicar volumen</span>
          </button>
        </div>
      </TarjetaBar>

      <TarjetaBar titulo="Créditos y folios" subtitulo="Ingresos del bar" icono="coin">
        <p className="bar-saldo">
          <strong>{perfil?.creditos === undefined ? '—' : numeroEsMx(perfil.creditos)}</strong>{' '}
          <span>{perfil?.creditos === 1 ? 'crédito disponible' : 'créditos disponibles'}</span>
        </p>
        <NotaMonedas className="bar-monedas-otras-cuentas" />
        <div className="bar-botones">
          <button
            type="button"
            className="bar-btn"
            disabled={perfil?.monedas !== true}
            {...propsOcupado(ocupado, p.ocupado === 'moneda')}
            onClick={p.registrarMoneda}
          >
            <Icono nombre="plus-circle" /> <span>Registrar moneda</span>
          </button>
        </div>
        <form
          className="bar-formulario"
          aria-label="Canjear folio"
          onSubmit={(e) => {
            e.preventDefault();
            p.canjearFolio();
          }}
        >
          <label className="bar-campo">
            <span>Canjear folio</span>
            <input
              type="text"
              required
              maxLength={120}
              placeholder="Escribe el código de tu folio"
              value={p.folio}
              onChange={(e) => p.fijar({ folio: e.target.value })}
            />
          </label>
          {/* A voucher redeemed empties the field: the button keeps the focus. */}
          <button
            type="submit"
            className="bar-btn bar-btn-principal"
            {...propsOcupado(ocupado || p.folio.trim() === '', p.ocupado === 'folio')}
          >
            <Icono nombre="ticket-perforated" /> <span>Canjear folio</span>
          </button>
        </form>
      </TarjetaBar>

      <TarjetaBar titulo="Las favoritas del público" subtitulo={`Últimos ${p.periodo} días`} icono="trophy">
        {ranking.length === 0 ? (
          <Vacio>El ranking aparecerá con las primeras reproducciones.</Vacio>
        ) : (
          <ol className="bar-ranking">
            {ranking.map((r, i) => (
              <li key={i}>
                <span className="bar-ranking-lugar">{i + 1}</span>
                <span className="bar-ranking-pista">{r.pista}</span>
                <span className="bar-ranking-barra" aria-hidden="true">
                  <span style={{ width: `${r.ancho}%` }} />
                </span>
                <span className="bar-ranking-veces">{numeroEsMx(r.veces)}</span>
              </li>
            ))}
          </ol>
        )}
      </TarjetaBar>

      <TarjetaBar
        titulo="Últimas canciones"
        icono="music-note-list"
        extra={
          <button type="button" className="bar-enlace" onClick={() => p.fijar({ seccion: 'historial' })}>
            Ver historial
          </button>
        }
      >
        <ListaConFecha filas={ultimas.map((r) => ({ texto: r.pista, fecha: r.fecha }))} vacio="Todavía no hay reproducciones." />
      </TarjetaBar>
    </div>
  );
}
