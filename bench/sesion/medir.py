#!/usr/bin/env python3
"""What the player's session costs the window and the disk: the real program, a local song at
the head of a queue of N entries (10,000 and 100,000 by default; track records as the catalogue
gives them, about 430 bytes each).

For each N:
  - entera:    the page hands the program its session with the whole queue (as the page does:
               now in parts of 500 tracks), timed in the page from the first call to the last
               answer; beside each message, a memory-only command sent right behind it
               (stream_base): the longest it waited is how long the window's thread was held;
  - una más:   a song added at the end of the queue (what a guest does), the same way;
  - posición:  the next position update with the same queue (every 2 s while a song plays);
  - vuelta:    the window is made to fall (SIGSEGV) once the session is on disk; from the fall
               to the new page's start, to its music and to the queue back in the page, on the
               page's own clock;
  - disco:     with the resumed queue playing, what the window's process writes to the
               session's files and how often it flushes, traced with strace for some seconds
               and given per hour.
Then the same disk reading with a queue of 60 songs, as in a bar.

It runs against the build it is given, so the same script measures an older build too (it
finds out which session commands the program has).

Usage: python3 bench/sesion/medir.py [build folder] [N,N,...] [seconds of tracing, 30]
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

programa = banco.programa("src", "app", "rukcantarel")
TAMANOS = [int(n) for n in (sys.argv[2] if len(sys.argv) > 2 else "10000,100000").split(",")]
TRAZA_S = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
LIMITE_S = 900
TITULOS = ("Alba", "Brisa", "Cumbre", "Duna")
SOLICITUD = "2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a"

# The queue: the library's first song, then n - 1 entries shaped as the catalogue gives them.
COLA = """
const n = arguments[0];
const c = window.__rkCatalogo;
const primera = c.pistas.find((p) => p.titulo === 'Alba');
const cola = [primera];
for (let i = 1; i < n; i++) {
  const a = `Artista de prueba ${i % 500}`;
  cola.push({id: `l:/home/bar/Música/${a}/Álbum ${i % 900}/${i} - Canción de prueba.mp3`,
             titulo: `Canción de prueba número ${i}`, artista: a, album: `Álbum ${i % 900}`, genero: 'Cumbia',
             duracion: 215.3, tipo: 'audio', origen: 'local',
             ruta: `/home/bar/Música/${a}/Álbum ${i % 900}/${i} - Canción de prueba.mp3`,
             portada: '/home/bar/.cache/com.borvane.rukcantarel/caratulas/0123456789abcdef.jpg', cdg: null,
             tamano: 5123456, karaoke: false, categoria: a});
}
window.__rkBancoCola = cola;
return JSON.stringify(cola).length;
"""

# One save of the session as the page makes it, timed in the page: `nueva` tells the program's
# kind (changes of the queue as a command of their own, or the whole queue inside the session).
# `paso`: "entera" (the program's queue replaced by the whole one), "una" (one song added at the
# end) or "posicion" (the position alone).
GUARDAR = """
const [nueva, paso, tiempo, listo] = arguments;
const cola = window.__rkBancoCola;
if (paso === 'una') cola.push({...cola[1], id: cola[1].id + '#otra', ruta: cola[1].ruta + '#otra'});
const estado = {indice: 0, tiempo, sonando: true, solicitud: '%s', cobrada: true, retomadas: 0};
const inv = window.__rk.invoke;
// Each message with a memory-only command right behind it: the longest that one waited.
let sonda = 0;
const enviar = async (cmd, args) => {
  const t = performance.now();
  const hecho = inv(cmd, args);
  const espera = inv('stream_base', {}).then(() => performance.now() - t);
  await hecho;
  sonda = Math.max(sonda, await espera);
};
(async () => {
  const t0 = performance.now();
  if (nueva) {
    // The whole queue as the page sends it: in parts of TRAMO tracks.
    const TRAMO = 500;
    const partes = paso === 'entera' ? Math.max(1, Math.ceil(cola.length / TRAMO)) : paso === 'una' ? 1 : 0;
    for (let i = 0; i < partes; i++) {
      const desde = paso === 'entera' ? i * TRAMO : cola.length - 1;
      const pistas = paso === 'entera' ? cola.slice(desde, desde + TRAMO) : cola.slice(-1);
      await enviar('reproductor_cola', {desde, quitar: 0, antes: paso === 'entera' && i === 0 ? -1 : desde,
                                        pistas: JSON.stringify(pistas), sigue: i + 1 < partes});
    }
    await enviar('reproductor_guardar', {sesion: estado});
  } else {
    await enviar('reproductor_guardar', {sesion: {cola, ...estado}});
  }
  listo({total: performance.now() - t0, sonda});
})().catch((e) => listo({error: String(e)}));
""" % SOLICITUD

# Times on the page's own clock (epoch ms).
ETAPAS = """
const m = document.querySelector('video.kv-motor-audio');
const r = window.__rkReproductor;
const e = r && r.estado();
const c = r && r.contadores();
return {origen: performance.timeOrigin, ahora: Date.now(), cola: e ? e.cola.length : 0,
        sonando: !!(m && !m.paused && e && !e.preparando && c.inicios > 0), inicio: c ? c.ultimoInicio : 0,
        actual: e && e.actual && e.actual.titulo};
"""


def comandos(sesion):
    r = sesion.invocar("reproductor_cola", {})
    return not (not r["ok"] and "not found" in r["error"])


def en_disco(config, n):
    """Whether the session's files hold a queue of n entries and the position set last."""
    nombres = sorted(f for f in os.listdir(config) if f.startswith("sesion") and f.endswith(".json"))
    try:
        textos = [open(os.path.join(config, f), encoding="utf-8").read() for f in nombres]
    except OSError:
        return False
    todo = "".join(textos)
    return todo.count('"titulo"') == n and '"tiempo":7' in todo.replace(" ", "")


def ventana(prog):
    pid = arnes.proceso_ventana(prog.proceso.pid)
    if not pid or pid == prog.proceso.pid:
        raise SystemExit("no se encontró el proceso de la ventana")
    return pid


def trazar(pid, segundos):
    """What the process writes to the session's files in `segundos`: writes, bytes, renames onto
    them and flushes (of any file or folder), each per hour. One trace file per thread, so no
    call is cut in two by another thread's."""
    with tempfile.TemporaryDirectory() as carpeta:
        base = os.path.join(carpeta, "traza")
        traza = subprocess.Popen(["strace", "-f", "-ff", "-qq", "-y", "-s", "0", "-o", base, "-e",
                                  "trace=write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2",
                                  "-p", str(pid)], stderr=subprocess.DEVNULL)
        time.sleep(segundos)
        traza.terminate()
        traza.wait(10)
        lineas = []
        for nombre in os.listdir(carpeta):
            with open(os.path.join(carpeta, nombre), errors="replace") as f:
                lineas += f.read().splitlines()
    escrituras = bytes_ = renombres = flushes = 0
    for linea in lineas:
        if m := re.search(r"\b(?:write|pwrite64|writev)\(\d+<([^>]*)>.*\) = (\d+)$", linea):
            if "sesion" in os.path.basename(m.group(1)):
                escrituras += 1
                bytes_ += int(m.group(2))
        elif re.search(r"\brename(?:at2?)?\(.*sesion[^\"/]*\.json\"", linea) and linea.endswith("= 0"):
            renombres += 1
        elif re.search(r"\bf(?:data)?sync\(", linea):
            flushes += 1
    hora = 3600 / segundos
    return {"escrituras": escrituras * hora, "bytes": bytes_ * hora, "renombres": renombres * hora,
            "flushes": flushes * hora}


def fila_disco(nombre, d):
    print(f"  {nombre:<34} {d['renombres']:>10,.0f} {d['escrituras']:>10,.0f} {d['bytes'] / 1e6:>10,.1f} "
          f"{d['flushes']:>10,.0f}")


def esperar(condicion, limite, que):
    fin = time.time() + limite
    while time.time() < fin:
        v = condicion()
        if v:
            return v
        time.sleep(0.2)
    return None


def leer(prog):
    try:
        return prog.sesion(limite=5).ejecutar(ETAPAS)
    except (arnes.ErrorWebDriver, AssertionError, OSError):
        return None


def medir(pantalla, hogar, n):
    config = hogar.config_programa()
    registro = os.path.join(hogar.raiz, f"programa-{n}.log")
    for f in os.listdir(config) if os.path.isdir(config) else []:
        if f.startswith("sesion"):
            os.remove(os.path.join(config, f))
    with arnes.ProgramaInspeccionado(pantalla, hogar, programa, registro=registro) as prog:
        s = prog.sesion(60)
        s.esperar_script("const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length >= 4 "
                         "&& !!window.__rkReproductor", 120, "el catálogo")
        nueva = comandos(s)
        largo = s.ejecutar(COLA, n)
        pasos = {}
        for paso, tiempo in (("entera", 5), ("una", 6), ("posicion", 7)):
            pasos[paso] = s.ejecutar_async(GUARDAR, nueva, paso, tiempo)
            if "error" in pasos[paso]:
                raise SystemExit(f"{paso}: {pasos[paso]['error']}")
        n += 1
        if not esperar(lambda: en_disco(config, n), 120, "la sesión en el disco"):
            raise SystemExit("la sesión no llegó al disco")

        t = time.time()
        prog.tumbar_ventana()
        etapas = {}

        def vuelta():
            v = leer(prog)
            if v and v["origen"] / 1000 > t:
                etapas.setdefault("página", v["origen"] / 1000 - t)
                if v["cola"] == n:
                    etapas.setdefault("cola", v["ahora"] / 1000 - t)
                if v["sonando"]:
                    etapas.setdefault("música", v["inicio"] / 1000 - t)
            return "música" in etapas and "cola" in etapas
        esperar(vuelta, LIMITE_S, "la vuelta")
        disco = trazar(ventana(prog), TRAZA_S) if "música" in etapas else None
    return largo, pasos, etapas, disco


def medir_bar(pantalla, hogar):
    """60 songs queued through the player, the first one playing."""
    registro = os.path.join(hogar.raiz, "programa-bar.log")
    with arnes.ProgramaInspeccionado(pantalla, hogar, programa, registro=registro) as prog:
        s = prog.sesion(60)
        s.esperar_script("const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length >= 4 "
                         "&& !!window.__rkReproductor", 120, "el catálogo")
        s.ejecutar(COLA, 60)
        s.ejecutar("const r = window.__rkReproductor; for (const p of window.__rkBancoCola) r.encolar(p); r.irA(0);")
        esperar(lambda: (v := leer(prog)) and v["sonando"], 60, "la música")
        time.sleep(3)
        return trazar(ventana(prog), TRAZA_S)


def main():
    print(f"Sesión del reproductor: colas de {', '.join(f'{n:,}' for n in TAMANOS)} entradas; {banco.maquina()}")
    print(f"  programa: {programa}")
    filas = []
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        musica = hogar.carpeta("Música")
        for i, titulo in enumerate(TITULOS):
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={300 + 70 * i}:duration=900", "-c:a", "libmp3lame",
                         "-b:a", "96k", "-metadata", f"title={titulo}", os.path.join(musica, f"{titulo}.mp3"))
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "portadaReposoSegundos": 0})
        for n in TAMANOS:
            filas.append((n, *medir(pantalla, hogar, n)))
            print(f"  {n:,} entradas medidas", flush=True)
        bar = medir_bar(pantalla, hogar)

    print(f"\n  {'cola':>8} {'JSON MB':>8} {'entera ms':>10} {'hilo ms':>8} {'una más ms':>11} {'hilo ms':>8}"
          f" {'posición ms':>12} {'hilo ms':>8} {'página s':>9} {'música s':>9} {'cola s':>7}")
    for n, largo, pasos, etapas, _ in filas:
        e = lambda k: f"{etapas[k]:>9.1f}" if k in etapas else f"{'>' + str(LIMITE_S):>9}"  # noqa: E731
        print(f"  {n:>8,} {largo / 1e6:>8.1f}"
              + "".join(f" {pasos[p]['total']:>{a}.0f} {pasos[p]['sonda']:>8.0f}"
                        for p, a in (("entera", 10), ("una", 11), ("posicion", 12)))
              + f" {e('página')} {e('música')} {e('cola'):>7}")
    print("  (entera: la cola entera y el estado; una más: una canción añadida al final; posición: sólo la posición;"
          " hilo: lo más que esperó un comando de memoria enviado detrás de un mensaje; página, música, cola: desde"
          " la caída de la ventana)")
    print(f"\n  disco por hora de música ({TRAZA_S:.0f} s trazados)")
    print(f"  {'':<34} {'reemplazos':>10} {'write()':>10} {'MB':>10} {'fsync':>10}")
    for n, *_, disco in filas:
        if disco:
            fila_disco(f"cola de {n:,}, tras la vuelta", disco)
    fila_disco("cola de 60, sonando", bar)


if __name__ == "__main__":
    main()
