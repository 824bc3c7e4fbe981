#!/usr/bin/env python3
"""Soak of the jukebox as a bar runs it: the real program with a library of mixed formats,
channel counts and sample rates (mp3, ogg, flac, m4a, mp4 video with mono sound, karaoke pairs;
mono and stereo; 44.1 and 48 kHz) queued whole on repeat "todas", the advertising carousel and
the idle screen on, and a guest's key press every 5 minutes, for a given number of minutes.

Every 30 s it samples resident memory, open descriptors and threads of the back end and of
each web process; all along it counts track starts, stuck starts (and how they ended), lost
web processes and the page's recoveries, and the seconds in which no music played. Beside it,
in the same run, the player a bar could use instead plays the same list on repeat: ffplay,
one process per track, sampled the same way.

Goals: 0 silent minutes, 0 stuck starts left stuck, resident memory growth under 10 % from
minute 10 to the end, no growth of descriptors or threads.

Usage: python3 bench/resistencia/medir.py [build folder] [minutes, 60 by default]
With RK_BENCH_GRAFO_ANTERIOR=1 the page's audio graph works as it did before the web process's
abort was found: the source stays plugged in while the element switches tracks and the nodes
follow each track's channel count (to see the abort and the recovery).
The library is made once under $RK_BENCH_RESISTENCIA (/var/tmp/rk-bench-resistencia).
A web process that dies leaves its core there (when the kernel writes cores to the working
folder) and its backtrace is printed.
"""
import glob
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402
import cdg_sintetico  # noqa: E402  (tests/e2e, on the path through banco)

programa = banco.programa("src", "app", "rukcantarel")
MINUTOS = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
DATOS = os.environ.get("RK_BENCH_RESISTENCIA", "/var/tmp/rk-bench-resistencia")
BIBLIOTECA = os.path.join(DATOS, "biblioteca")
PISTAS = 60
MUESTRA_S = 30
SONDEO_S = 2
TECLA_S = 300
# A stretch this long with a track current and its position still is a start left stuck.
ATASCO_SIN_ARREGLO_S = 30
# A minute in which the music moved less than this many seconds is a silent minute.
MINIMO_SONANDO_S = 30

# Ten kinds in turn, so a mono video's sound is always followed by a stereo song.
# (name, extension, channels, rate, codec arguments)
TIPOS = [
    ("video", "mp4", 1, 48000, ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"]),
    ("mp3-estereo", "mp3", 2, 44100, ["-c:a", "libmp3lame", "-b:a", "128k"]),
    ("ogg-estereo", "ogg", 2, 48000, ["-c:a", "libvorbis", "-q:a", "3"]),
    ("flac-mono", "flac", 1, 44100, ["-c:a", "flac"]),
    ("m4a-estereo", "m4a", 2, 48000, ["-c:a", "aac", "-b:a", "128k"]),
    ("karaoke", "mp3", 2, 44100, ["-c:a", "libmp3lame", "-b:a", "128k"]),
    ("mp3-mono", "mp3", 1, 48000, ["-c:a", "libmp3lame", "-b:a", "64k"]),
    ("flac-estereo", "flac", 2, 48000, ["-c:a", "flac"]),
    ("ogg-mono", "ogg", 1, 44100, ["-c:a", "libvorbis", "-q:a", "3"]),
    ("m4a-mono", "m4a", 1, 44100, ["-c:a", "aac", "-b:a", "96k"]),
]


def biblioteca_preparar():
    """60 tracks of 20 to 40 s, one folder per kind; made once. Answers the files in queue order."""
    orden = []
    listo = os.path.join(BIBLIOTECA, ".lista")
    for i in range(PISTAS):
        nombre, ext, canales, tasa, codec = TIPOS[i % len(TIPOS)]
        segundos = 20 + (i * 7) % 21
        carpeta = os.path.join(BIBLIOTECA, nombre)
        ruta = os.path.join(carpeta, f"{i + 1:02d} Pista {i + 1:02d} ({nombre}).{ext}")
        orden.append(ruta)
        if os.path.exists(listo):
            continue
        os.makedirs(carpeta, exist_ok=True)
        tono = ["-f", "lavfi", "-i", f"sine=frequency={220 + 11 * i}:sample_rate={tasa}:duration={segundos}"]
        video = ["-f", "lavfi", "-i", f"testsrc2=size=320x240:rate=15:duration={segundos}"] if ext == "mp4" else []
        arnes.ffmpeg(*video, *tono, "-ac", str(canales), "-ar", str(tasa), *codec, "-shortest",
                     "-metadata", f"title=Pista {i + 1:02d} ({nombre})", "-metadata", f"artist=Banco {nombre}",
                     "-metadata", "genre=Prueba", ruta)
        if nombre == "karaoke":
            cdg_sintetico.escribir(os.path.splitext(ruta)[0] + ".cdg", segundos, semilla=i)
    open(listo, "w").close()
    return orden


# ---- /proc readings ----

def leer_proceso(pid):
    """{rss MB, fds, hilos} of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            campos = dict(linea.split(":", 1) for linea in f if ":" in linea)
        return {"rss": int(campos["VmRSS"].split()[0]) / 1024, "fds": len(os.listdir(f"/proc/{pid}/fd")),
                "hilos": int(campos["Threads"])}
    except (OSError, KeyError, ValueError):
        return None


def nombre_proceso(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


# ---- the peer: ffplay on the same list, one process per track, on repeat ----

class Ffplay:
    def __init__(self, lista):
        self.lista, self.parar, self.inicios, self.proceso = lista, threading.Event(), 0, None
        self.hilo = threading.Thread(target=self._correr, daemon=True)
        self.hilo.start()

    def _correr(self):
        entorno = {**os.environ, "SDL_AUDIODRIVER": "dummy"}
        while not self.parar.is_set():
            for ruta in self.lista:
                if self.parar.is_set():
                    return
                self.proceso = subprocess.Popen(["ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", ruta],
                                                env=entorno, stdin=subprocess.DEVNULL,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.inicios += 1
                self.proceso.wait()

    def muestra(self):
        p = self.proceso
        return leer_proceso(p.pid) if p and p.poll() is None else None

    def cerrar(self):
        self.parar.set()
        if self.proceso and self.proceso.poll() is None:
            self.proceso.terminate()
        self.hilo.join(10)


# ---- the page, read through WebDriver sessions that attach again after a loss ----

LEER = """
const r = window.__rkReproductor;
const m = document.querySelector('video.kv-motor-audio');
if (!r || !m) return null;
window.__bancoPagina = window.__bancoPagina || String(Math.random());
const e = r.estado();
return {pagina: window.__bancoPagina, contadores: r.contadores(), actual: e.actual && e.actual.ruta,
        indice: e.indice, cola: e.cola.length, tiempo: m.currentTime, sonando: e.sonando && !m.paused,
        preparando: e.preparando, error: e.error, pausado: m.paused, listo: m.readyState, red: m.networkState,
        buscando: m.seeking, terminado: m.ended, fallo: m.error ? m.error.code : 0,
        nodos: document.getElementsByTagName('*').length,
        medios: document.querySelectorAll('video, audio, img, canvas').length,
        texto: (document.querySelector('.kv-aviso') || {}).textContent || ''};
"""

# Undoes both guards of the audio graph: the source is never unplugged, and nodes built after
# this follow their input's channel count.
GRAFO_ANTERIOR = """
MediaElementAudioSourceNode.prototype.disconnect = function () {};
for (const k of ['channelCount', 'channelCountMode', 'channelInterpretation']) {
  const d = Object.getOwnPropertyDescriptor(AudioNode.prototype, k);
  Object.defineProperty(AudioNode.prototype, k, {get: d.get, set() {}, configurable: true});
}
"""
ANTERIOR = os.environ.get("RK_BENCH_GRAFO_ANTERIOR") == "1"

ENCOLAR = """
const [rutas] = arguments;
const c = window.__rkCatalogo, r = window.__rkReproductor;
const porRuta = new Map(c.pistas.map((p) => [p.ruta, p]));
const faltan = rutas.filter((x) => !porRuta.has(x));
if (faltan.length) return {faltan};
for (const x of rutas) r.encolar(porRuta.get(x));
r.irA(0);
return {cola: r.estado().cola.length};
"""


class Pagina:
    """Reads the page every SONDEO_S seconds and keeps the tallies across page losses.

    The music's progress between two good readings is the element's position change (a new
    track counts from its start), never more than the wall time between them, spread over that
    time: a reading slowed by the loaded machine neither loses music nor invents it. A still
    stretch runs from the first reading that saw a current track not moving to the last one
    that still saw it so; one that ends the run still stuck counts too."""

    def __init__(self, inspeccionado):
        self.prog = inspeccionado
        self.sumas = {"inicios": 0, "atascos": 0, "reintentos": 0, "saltos": 0, "retomadas": 0}
        self.ultimos, self.pagina = {}, None
        self.paginas = 0
        self.previo = None           # (ruta, tiempo) of the last reading with a track
        self.leido = None            # wall time of the last good reading
        self.quieto = None           # {desde, hasta, antes, ahora}: the open still stretch
        self.sin_arreglo = 0         # still stretches longer than ATASCO_SIN_ARREGLO_S
        self.quietudes = []          # still stretches of a few seconds or more, for the log
        self.sonando_por_minuto = {}
        self.silencio_s = 0.0
        self.silencio_mayor = 0.0
        self.racha = 0.0
        self.textos_ajenos = set()
        self.lectura_mayor = 0.0     # the slowest reading (s)
        self.fallidas = 0            # readings that got no answer
        self.vueltas = []            # seconds from a lost page to music moving again
        self._caida = None

    def contadores(self):
        total = dict(self.sumas)
        for k in total:
            total[k] += self.ultimos.get(k, 0)
        return total

    def _repartir(self, desde, hasta, segundos, inicio):
        """Spreads seconds of music over the wall interval [desde, hasta] by minute."""
        largo = hasta - desde
        t = desde
        while t < hasta - 1e-6:
            minuto = int((t - inicio) // 60)
            borde = min(hasta, inicio + (minuto + 1) * 60)
            parte = segundos * (borde - t) / largo if largo > 0 else segundos
            self.sonando_por_minuto[minuto] = self.sonando_por_minuto.get(minuto, 0.0) + parte
            t = borde

    def _cerrar_quieto(self, inicio, motivo):
        q = self.quieto
        self.quieto = None
        if not q:
            return
        largo = q["hasta"] - q["desde"]
        if largo > ATASCO_SIN_ARREGLO_S:
            self.sin_arreglo += 1
        if largo >= 6:
            self.quietudes.append((q["desde"] - inicio, largo, motivo, q["antes"], q["ahora"]))
            print(f"  quieta {largo:.0f} s desde el minuto {(q['desde'] - inicio) / 60:.1f} ({motivo}): "
                  f"{estado_breve(q['antes'])} -> {estado_breve(q['ahora'])}", flush=True)

    def leer(self, inicio):
        ahora = time.time()
        try:
            v = self.prog.sesion(limite=5).ejecutar(LEER)
        except (arnes.ErrorWebDriver, AssertionError, OSError):
            v = None
        self.lectura_mayor = max(self.lectura_mayor, time.time() - ahora)
        if v is None:
            self.fallidas += 1
            if self._caida is None and self.previo is not None:
                self._caida = ahora
            return None
        avance = 0.0
        if v["pagina"] != self.pagina:
            if ANTERIOR and self.pagina is not None:
                self.prog.sesion(limite=5).ejecutar(GRAFO_ANTERIOR)
            for k in self.sumas:
                self.sumas[k] += self.ultimos.get(k, 0)
            self.pagina, self.ultimos = v["pagina"], {}
            self.paginas += 1
            self.previo = None
            # the time the page was gone is silence, not a stuck start
            self._cerrar_quieto(inicio, "página perdida")
        self.ultimos = v["contadores"]
        if v["texto"] and any(w in v["texto"] for w in ("operation", "aborted", "Error", "The ")):
            self.textos_ajenos.add(v["texto"])
        if v["actual"]:
            if self.previo and self.previo[0] == v["actual"]:
                avance = max(0.0, v["tiempo"] - self.previo[1])
            elif self.previo:
                avance = v["tiempo"]
            self.previo = (v["actual"], v["tiempo"])
        lapso = ahora - self.leido if self.leido is not None else SONDEO_S
        desde = self.leido if self.leido is not None else ahora - SONDEO_S
        self.leido = ahora
        avance = min(avance, lapso + 0.5)
        self._repartir(desde, ahora, min(avance, lapso), inicio)
        if avance > 0.05:
            if self._caida is not None:
                self.vueltas.append(ahora - self._caida)
                self._caida = None
            self._cerrar_quieto(inicio, "siguió")
            self.racha = 0.0
        else:
            self.silencio_s += lapso
            self.racha += lapso
            self.silencio_mayor = max(self.silencio_mayor, self.racha)
            if v["actual"]:
                if self.quieto is None:
                    self.quieto = {"desde": ahora, "hasta": ahora, "antes": v, "ahora": v}
                else:
                    self.quieto["hasta"], self.quieto["ahora"] = ahora, v
        return v

    def terminar(self, inicio):
        self._cerrar_quieto(inicio, "seguía quieta al final")


def estado_breve(v):
    pista = os.path.basename(v["actual"] or "-")[:24]
    c = v["contadores"]
    return (f"[{pista} t={v['tiempo']:.2f} pausado={int(v['pausado'])} listo={v['listo']} red={v['red']} "
            f"buscando={int(v['buscando'])} fin={int(v['terminado'])} fallo={v['fallo']} prep={int(v['preparando'])} "
            f"error={bool(v['error'])} inicios={c['inicios']} atascos={c['atascos']}]")


def nucleos_mostrar(carpeta):
    for core in sorted(glob.glob(os.path.join(carpeta, "core*"))):
        print(f"\nnúcleo {core}:")
        r = subprocess.run(["gdb", "-batch", "-ex", "info threads", "-ex", "bt 25", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", core],
                           capture_output=True, text=True, timeout=600)
        print("\n".join(l for l in r.stdout.splitlines() if l.strip())[-6000:])


def main():
    # Stopped from outside, it still closes the program, its display and the peer.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    lista = biblioteca_preparar()
    print(f"Resistencia: {MINUTOS:g} min, {len(lista)} pistas de 20 a 40 s en 10 tipos; {banco.maquina()}"
          + ("; grafo como antes (fuente siempre enchufada, canales libres)" if ANTERIOR else ""))
    # Each run's own folder: the program's log and the cores of any web process that died.
    trabajo = tempfile.mkdtemp(prefix="corrida-", dir=DATOS)
    print(f"registro y núcleos en {trabajo}")
    registro = os.path.join(trabajo, "programa.log")
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        hogar.ajustes_escribir({
            "fuente": "local", "carpetas": [BIBLIOTECA], "repetir": "todas", "aleatorio": False, "volumen": 0.8,
            "publicidadActiva": True, "publicidadIntervalo": 3, "portadaReposoSegundos": 10, "fundidoSeg": 0,
            "nombre": "Banco de resistencia"})
        # Cores of a web process that dies land in the working folder (the kernel's pattern
        # permitting); the limit is this program's own, not the machine's.
        limite = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (limite[1], limite[1]))
        cwd = os.getcwd()
        os.chdir(trabajo)
        try:
            prog = arnes.ProgramaInspeccionado(pantalla, hogar, programa, registro=registro)
        finally:
            os.chdir(cwd)
            resource.setrlimit(resource.RLIMIT_CORE, limite)
        par = None
        try:
            s = prog.sesion(60)
            s.esperar_script("const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length >= 60 "
                             "&& !!window.__rkReproductor", 120, "el catálogo")
            if ANTERIOR:
                s.ejecutar(GRAFO_ANTERIOR)
            r = s.ejecutar(ENCOLAR, lista)
            if "faltan" in r:
                raise SystemExit(f"no están en el catálogo: {r['faltan'][:3]}")
            par = Ffplay(lista)
            pagina = Pagina(prog)
            inicio = time.time()
            fin = inicio + MINUTOS * 60
            proxima_muestra, proxima_tecla = inicio, inicio + TECLA_S
            muestras, ultima = [], None
            imprimir_cabecera()
            while time.time() < fin:
                ultima = pagina.leer(inicio) or ultima
                ahora = time.time()
                if ahora >= proxima_tecla:
                    proxima_tecla += TECLA_S
                    try:
                        prog.sesion(limite=5).pulsar(arnes.ABAJO)
                    except (arnes.ErrorWebDriver, AssertionError):
                        pass
                if ahora >= proxima_muestra:
                    proxima_muestra += MUESTRA_S
                    fila = {"min": (ahora - inicio) / 60, "fondo": leer_proceso(arnes.proceso_ventana(prog.proceso.pid)),
                            "web": {p: leer_proceso(p) for p in prog.procesos_web()},
                            "red": {p: leer_proceso(p) for p in banco.arbol(prog.proceso.pid)
                                    if nombre_proceso(p).startswith("WebKitNetworkP")},
                            "par": par.muestra(), "cont": pagina.contadores(),
                            "nodos": f"{ultima['nodos']}/{ultima['medios']}" if ultima else "-"}
                    muestras.append(fila)
                    imprimir_fila(fila)
                time.sleep(max(0.0, SONDEO_S - (time.time() - ahora)))
            pagina.terminar(inicio)
            resumen(muestras, pagina, prog, par, inicio)
        finally:
            if par:
                par.cerrar()
            prog.cerrar()
    nucleos_mostrar(trabajo)


def cifras(m):
    return f"{m['rss']:7.1f} {m['fds']:4d} {m['hilos']:4d}" if m else f"{'-':>7} {'-':>4} {'-':>4}"


def imprimir_cabecera():
    print(f"\n{'min':>5} | {'fondo MB':>7} {'fds':>4} {'hil':>4} | {'web MB':>7} {'fds':>4} {'hil':>4} {'(pid)':>8} | "
          f"{'red MB':>7} {'fds':>4} {'hil':>4} | {'ffplay':>7} {'fds':>4} {'hil':>4} | inicios atascos retomadas nodos/medios")


def imprimir_fila(f):
    webs = list(f["web"].items()) or [(None, None)]
    red = next(iter(f["red"].values()), None)
    c = f["cont"]
    for n, (pid, m) in enumerate(webs):
        cabeza = f"{f['min']:5.1f} | {cifras(f['fondo'])} | " if n == 0 else f"{'':5} | {'':17} | "
        cola = (f" | {cifras(red)} | {cifras(f['par'])} | {c['inicios']:7d} {c['atascos']:7d} {c['retomadas']:8d} {f['nodos']}"
                if n == 0 else "")
        print(f"{cabeza}{cifras(m)} ({pid or '-':>6}){cola}", flush=True)


def serie(muestras, clave, campo):
    """(minute, value) of one figure across the samples; web processes: summed."""
    def valor(f):
        d = f[clave]
        if d is None:
            return None
        if clave in ("web", "red"):
            vals = [m[campo] for m in d.values() if m]
            return sum(vals) if vals else None
        return d[campo]
    return [(f["min"], valor(f)) for f in muestras if valor(f) is not None]


def crecimiento(muestras, clave, campo, desde_min=10):
    """(value near minute 10, last value, % change) of one figure."""
    s = serie(muestras, clave, campo)
    if not s:
        return None
    base = next((v for t, v in s if t >= desde_min), s[0][1])
    ultimo = s[-1][1]
    return base, ultimo, (ultimo - base) / base * 100 if base else 0.0


def crecimiento_mediano(muestras, clave, campo, desde_min=10, ventana=5):
    """The same change between the medians of the `ventana` samples from minute 10 on and of
    the last ones: a web process's memory swings by a tenth with what the screen shows at the
    sampled instant, and one sample at each end measures that swing as much as any growth."""
    s = serie(muestras, clave, campo)
    desde = [v for t, v in s if t >= desde_min][:ventana]
    if not desde or len(s) < 2 * ventana:
        return None
    base, ultimo = sorted(desde)[len(desde) // 2], sorted(v for _, v in s[-ventana:])[ventana // 2]
    return base, ultimo, (ultimo - base) / base * 100 if base else 0.0


def resumen(muestras, pagina, prog, par, inicio):
    log = prog.log()
    perdidas = log.count("se perdió el proceso de la página")
    c = pagina.contadores()
    minutos = int((time.time() - inicio) // 60)
    silenciosos = [m for m in range(minutos) if pagina.sonando_por_minuto.get(m, 0.0) < MINIMO_SONANDO_S]
    print("\n---- resumen ----")
    print(f"minutos medidos                         {minutos}")
    print(f"pistas iniciadas                        {c['inicios']}  (ffplay, en el mismo tiempo: {par.inicios})")
    print(f"arranques atascados                     {c['atascos']}  (recargados {c['reintentos']}, "
          f"saltados con error {c['saltos']})")
    print(f"atascos que quedaron sin arreglo        {pagina.sin_arreglo}  (más de {ATASCO_SIN_ARREGLO_S} s quieta)")
    print(f"procesos web perdidos                   {perdidas}")
    print(f"páginas recuperadas                     {c['retomadas']}  (páginas vistas {pagina.paginas}; "
          f"de la pérdida a la música: {', '.join(f'{s:.1f} s' for s in pagina.vueltas) or '-'})")
    print(f"minutos en silencio                     {len(silenciosos)}  "
          + ", ".join(f"{m} ({pagina.sonando_por_minuto.get(m, 0.0):.0f} s sonando)" for m in silenciosos))
    print(f"segundos sin avance (suma, mayor racha) {pagina.silencio_s:.0f} s, {pagina.silencio_mayor:.0f} s")
    print(f"lecturas de la página sin respuesta     {pagina.fallidas}  (la más lenta {pagina.lectura_mayor:.1f} s)")
    print(f"textos de la vista web en pantalla      {len(pagina.textos_ajenos)}  {sorted(pagina.textos_ajenos) or ''}")
    print(f"\ncrecimiento del minuto 10 al {minutos}  (valor, último, %)")
    for clave, nombre in (("fondo", "fondo"), ("web", "proceso(s) web"), ("red", "proceso de red"),
                          ("par", "ffplay (por pista)")):
        partes = []
        for campo in ("rss", "fds", "hilos"):
            g = crecimiento(muestras, clave, campo)
            partes.append(f"{campo} {g[0]:.0f} → {g[1]:.0f} ({g[2]:+.1f} %)" if g else f"{campo} -")
        print(f"  {nombre:<20} " + "; ".join(partes))
    print("mismo crecimiento entre medianas de 5 muestras (minuto 10 en adelante, y las últimas)")
    for clave, nombre in (("fondo", "fondo"), ("web", "proceso(s) web"), ("red", "proceso de red")):
        partes = []
        for campo in ("rss", "fds", "hilos"):
            g = crecimiento_mediano(muestras, clave, campo)
            partes.append(f"{campo} {g[0]:.0f} → {g[1]:.0f} ({g[2]:+.1f} %)" if g else f"{campo} -")
        print(f"  {nombre:<20} " + "; ".join(partes))
    fondo, web = crecimiento(muestras, "fondo", "rss"), crecimiento(muestras, "web", "rss")
    par_rss = [f["par"]["rss"] for f in muestras if f["par"]]
    if fondo and web and par_rss:
        nuestro = fondo[1] + web[1]
        ajeno = sorted(par_rss)[len(par_rss) // 2]
        print(f"\nmemoria residente al final: fondo + web {nuestro:.0f} MB; ffplay (mediana) {ajeno:.0f} MB; "
              f"razón {nuestro / ajeno:.1f}x")
    lineas = [l for l in log.splitlines() if l.strip()]
    if lineas:
        print("\nregistro del programa (últimas líneas):")
        print("\n".join(lineas[-15:]))


if __name__ == "__main__":
    main()
