"""The end of every song reaches the speakers: the real jukebox plays a queue of short songs (an
mp3, a sound-only mp4, a music video and a last mp3) to a sound server of the test's own, which
records them. Each second of each song is a tone of its own, so the recording tells which song
and which second was heard when: every song is heard to its last second, at its own level,
before the next one starts and never together with it, and the clock the player shows the guest
is the position that is heard, not the one the media element has already handed on."""
import math
import operator
import os
import statistics
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

SEGUNDOS = 6
AMPLITUD = 0.3
# (title, file, how it is made): the order of the queue
CANCIONES = (("Uno", "uno.mp3", "mp3"), ("Dos", "dos.mp4", "audio-mp4"), ("Tres", "tres.mp4", "video"),
             ("Cuatro", "cuatro.mp3", "mp3"))

DIEZMO = 4  # 48 kHz recorded, 12 kHz analysed: every tone is below 3 kHz
TASA = arnes.TASA_SONIDO // DIEZMO
VENTANA = 0.02  # s: 240 samples, whose bins fall 50 Hz apart, on every tone
OIDO_MINIMO = 0.85  # of the last second, heard whole but for the analysis' edges
MARGEN_NIVEL = 0.15
MARGEN_RELOJ = 0.3  # s; the element's own position runs about a second ahead of the sound


def tono(cancion, segundo):
    return 300 + 100 * (SEGUNDOS * cancion + segundo)


def generar(ruta, n, titulo, como):
    # each second its own pitch; the phase jumps between seconds, which only clicks
    tonos = f"aevalsrc='{AMPLITUD}*sin(2*PI*({tono(n, 0)}+100*floor(t))*t)':s=44100:d={SEGUNDOS}"
    etiquetas = ["-metadata", f"title={titulo}", "-metadata", "artist=Banco de tonos"]
    if como == "mp3":
        arnes.ffmpeg("-f", "lavfi", "-i", tonos, "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", *etiquetas, ruta)
    elif como == "audio-mp4":
        arnes.ffmpeg("-f", "lavfi", "-i", tonos, "-c:a", "aac", "-b:a", "160k", *etiquetas, ruta)
    else:
        arnes.ffmpeg("-f", "lavfi", "-i", tonos, "-f", "lavfi", "-i", f"testsrc2=size=320x240:rate=25:d={SEGUNDOS}",
                     "-map", "1:v", "-map", "0:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-b:a", "160k", "-shortest", *etiquetas, ruta)


def tablas(frecuencias, largo):
    """For each frequency, its cosine and sine over `largo` samples at TASA."""
    return [([math.cos(2 * math.pi * f * i / TASA) for i in range(largo)],
             [math.sin(2 * math.pi * f * i / TASA) for i in range(largo)]) for f in frecuencias]


def magnitudes(muestras, bases):
    """The amplitude, in full-scale units, of each frequency whose `tablas` are given (each falls
    on a bin of the window: nothing of one leaks into another)."""
    escala = 2 / len(muestras)
    return [math.hypot(sum(map(operator.mul, muestras, c)), sum(map(operator.mul, muestras, s))) * escala
            for c, s in bases]


class Oido:
    """The recording as tones: for each window its start (wall-clock time), and the song,
    second and amplitude of the loudest tone of each song; the stretches in which one tone
    leads."""

    def __init__(self, grabacion):
        mono = grabacion.mono(DIEZMO)
        largo = int(TASA * VENTANA)
        tonos = [(n, k) for n in range(len(CANCIONES)) for k in range(SEGUNDOS)]
        bases = tablas([tono(n, k) for n, k in tonos], largo)
        self.ventanas = []
        for i in range(0, len(mono) - largo + 1, largo):
            m = magnitudes(mono[i:i + largo], bases)
            por_cancion = {n: (0, 0.0) for n in range(len(CANCIONES))}
            for (n, k), a in zip(tonos, m):
                if a > por_cancion[n][1]:
                    por_cancion[n] = (k, a)
            self.ventanas.append((grabacion.inicio + i / TASA, por_cancion))
        # a tone leads a window when it is loud and no other song's tone comes near it
        self.tramos = []
        for t, por_cancion in self.ventanas:
            orden = sorted(((a, n, k) for n, (k, a) in por_cancion.items()), reverse=True)
            (a, n, k), (a2, _, _) = orden[0], orden[1]
            clave = (n, k) if a >= AMPLITUD / 2 and a2 < a / 2 else None
            if self.tramos and self.tramos[-1][0] == clave:
                self.tramos[-1][2] = t + VENTANA
            else:
                self.tramos.append([clave, t, t + VENTANA])

    def segundos_de(self, n, k):
        """How long the tone of song n's second k led."""
        return sum(b - a for c, a, b in self.tramos if c == (n, k))

    def amplitud_de(self, n, k):
        """The level of song n's second k where it was heard; None when it never was (a loaded
        machine may drop a moment of sound mid-song)."""
        niveles = [p[n][1] for _, p in self.ventanas if p[n][0] == k and p[n][1] >= AMPLITUD / 2]
        return statistics.median(niveles) if niveles else None

    def desde_hasta(self, n):
        """When song n was first and last heard."""
        veces = [(a, b) for c, a, b in self.tramos if c and c[0] == n]
        return veces[0][0], veces[-1][1]

    def juntas(self):
        """The start of each pair of windows in a row in which two songs both sound loud."""
        dobles = [t for t, p in self.ventanas if sum(1 for _, a in p.values() if a >= AMPLITUD / 3) >= 2]
        return [a for a, b in zip(dobles, dobles[1:]) if b - a < 1.5 * VENTANA]

    def posicion(self, n, t):
        """Where in song n the sound was at wall-clock time t, or None when that is not clear
        (no whole tone of it leads there)."""
        for i, (c, a, b) in enumerate(self.tramos):
            if not (a <= t < b) or not c or c[0] != n or b - a < 0.5:
                continue
            siguiente = self.tramos[i + 1][0] if i + 1 < len(self.tramos) else None
            # a second is timed from the change to the next one, else from its own start
            return c[1] + 1 - (b - t) if siguiente == (n, c[1] + 1) else c[1] + (t - a)
        return None


# Every 50 ms, the wall-clock time, the current song and the clock the player shows.
RELOJES = """
if (!window.__relojes) {
  window.__relojes = [];
  setInterval(() => {
    const r = window.__rkReproductor, e = r && r.estado();
    if (e && e.actual && e.sonando) window.__relojes.push([Date.now() / 1000, e.actual.titulo, e.tiempo]);
  }, 50);
}
return true;
"""

ENCOLAR = """
const [titulos] = arguments;
const c = window.__rkCatalogo, r = window.__rkReproductor;
if (!c || c.cargando || !r) return false;
const pistas = titulos.map((t) => c.pistas.find((p) => p.titulo === t));
if (pistas.some((p) => !p)) return false;
for (const p of pistas) r.encolar(p);
r.irA(0);
return true;
"""

# The song has ended and all of it has been heard: the player is idle with its clock at the end
# (right after the song before it, the element is still that one's, ended, and the clock at 0).
TERMINADA = """
const e = window.__rkReproductor.estado();
return !!e.actual && e.actual.titulo === arguments[0] && !e.sonando && !e.preparando && e.duracion > 0
  && e.tiempo >= e.duracion - 0.05;
"""


class ElFinalDeCadaCancion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar, cls.altavoces = arnes.hogar_con_altavoces(cls)
        musica = cls.hogar.carpeta("Música")
        for n, (titulo, archivo, como) in enumerate(CANCIONES):
            generar(os.path.join(musica, archivo), n, titulo, como)
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 1.0,
                                    "portadaReposoSegundos": 0})
        cls.sesion = cls.enterClassContext(arnes.abrir(pantalla, cls.hogar, "#pantalla-cantarel", 60))

    def test_cada_cancion_se_oye_hasta_su_ultimo_segundo_y_el_reloj_va_con_lo_que_se_oye(self):
        s = self.sesion
        s.ejecutar(RELOJES)
        with self.altavoces.grabar() as grabacion:
            arnes.esperar(lambda: s.ejecutar(ENCOLAR, [c[0] for c in CANCIONES]), 60, 0.5, "la cola de canciones")
            arnes.esperar(lambda: s.ejecutar(TERMINADA, CANCIONES[-1][0]), 120, 0.2, "el final de la última")
            time.sleep(1.5)
        relojes = s.ejecutar("return window.__relojes")
        oido = Oido(grabacion)
        ultimo = SEGUNDOS - 1

        for n, (titulo, _, como) in enumerate(CANCIONES):
            with self.subTest(cancion=titulo, de=como):
                # its last second whole, at the level of the rest of it, and only then the next
                # one (a video's first moments may lose a little on a loaded machine: not what
                # this looks at)
                oida = oido.segundos_de(n, ultimo)
                self.assertGreaterEqual(oida, OIDO_MINIMO, f"{titulo}: de su último segundo se oyeron {oida:.2f} s")
                nivel = statistics.median(a for k in range(1, ultimo) if (a := oido.amplitud_de(n, k)) is not None)
                self.assertAlmostEqual(oido.amplitud_de(n, ultimo) / nivel, 1, delta=MARGEN_NIVEL,
                                       msg=f"{titulo}: su último segundo no suena como los demás")
                if n + 1 < len(CANCIONES):
                    fin, empieza = oido.desde_hasta(n)[1], oido.desde_hasta(n + 1)[0]
                    self.assertLessEqual(fin, empieza, f"{titulo}: la siguiente empezó antes de que terminara")

        self.assertEqual(oido.juntas(), [], "dos canciones sonaron a la vez")

        titulos = [c[0] for c in CANCIONES]
        desfases = []
        for t, titulo, tiempo in relojes:
            oida = oido.posicion(titulos.index(titulo), t) if titulo in titulos else None
            if oida is not None:
                desfases.append(tiempo - oida)
        self.assertGreater(len(desfases), 10 * SEGUNDOS, "el reloj del reproductor no se pudo comparar con lo oído")
        desfase = statistics.median(desfases)
        self.assertLess(abs(desfase), MARGEN_RELOJ,
                        f"el reloj que ve el cliente va {desfase:+.2f} s respecto de lo que se oye")


if __name__ == "__main__":
    unittest.main()
