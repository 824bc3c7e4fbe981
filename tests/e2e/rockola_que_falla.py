"""What the tests of songs that cannot play share: the songs, what is read of the jukebox, and
how a guest plays and queues with keys and reads what did not play."""
import time
import unittest

import arnes

# In the catalogue's order.
TITULOS = ("Primera Prueba Sonora", "Segunda Prueba Sonora", "Tercera Prueba Sonora", "Una Cuarta Prueba Sonora",
           "Y la Quinta Prueba Sonora")
FALTA = "El archivo de esta canción ya no está."
RETIRADA = "El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción."

ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    dejada: e.dejada, pedido: e.actual && e.actual.pedidoId !== undefined ? e.actual.pedidoId : null,
                    motivo: texto('.kv-pie-error'), cargas: m.__cargas || 0,
                    primerAviso: texto('.kv-aviso-archivos-apartados')};""")

# Run in the page: from then on, every source the media element loads is counted (m.__cargas).
CONTAR_CARGAS = """
const m = document.querySelector('video.kv-motor-audio');
m.__cargas = 0;
m.addEventListener('loadstart', () => { m.__cargas += 1; });
"""

# The reason at the foot of the screen, as it is drawn: its text, whether its box lies within the
# bottom strip and the window, its lines and its letter size in pixels.
MOTIVO_AL_PIE = """
const pie = document.querySelector('.kv-pie'), r = document.querySelector('.kv-pie-error');
if (!pie || !r) return null;
const p = pie.getBoundingClientRect(), c = r.getBoundingClientRect(), s = getComputedStyle(r);
const dentro = c.top >= p.top - 0.5 && c.bottom <= Math.min(p.bottom, innerHeight) + 0.5
  && c.left >= p.left - 0.5 && c.right <= p.right + 0.5;
return {texto: r.textContent, dentro, lineas: Math.round(c.height / parseFloat(s.lineHeight)),
        letra: parseFloat(s.fontSize)};
"""

# Smallest letters, in pixels, a guest reads from two metres at each window width.
LETRA_MINIMA = {1280: 14, 1920: 18}


def sin_guiones(texto):
    return texto.replace("\u00ad", "")


class Rockola(arnes.TeclasDelCliente, unittest.TestCase):
    """The jukebox of `self.programa` (a ProgramaInspeccionado), read with ESTADO, on the X display
    `self.pantalla`."""

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)

    def sonando(self, titulo, que, limite=60):
        return self.esperar(lambda e: e["actual"] == titulo and e["sonando"] and not e["preparando"]
                            and e["tiempo"] > 0.5, que, limite)

    def avisos(self):
        return [sin_guiones(a).strip() for a in self.programa.sesion().ejecutar("return window.__avisos")]

    def tocar_la_primera_y_encolar(self, n=2):
        """A guest plays the chosen song and queues the next `n`, with keys; every passing notice
        and every source loaded from then on is kept (arnes.OBSERVAR_AVISOS, CONTAR_CARGAS)."""
        self.esperar(lambda e: e["filas"] >= n + 1, "la rockola con sus canciones", 90)
        self.programa.sesion().ejecutar(arnes.OBSERVAR_AVISOS + CONTAR_CARGAS)
        self.tocar_la_elegida()
        primera = self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"],
                               "la primera sonando", 60)["actual"]
        for _ in range(n):
            self.encolar_la_siguiente()
        cola = self.esperar(lambda e: len(e["cola"]) == n + 1, f"{n + 1} en la cola")["cola"]
        self.assertEqual(cola[0], primera)
        return cola

    def dichas_una_tras_otra(self, titulos, motivo):
        """Each of `titulos`, in turn, is said not to play with `motivo`, at the foot of the screen
        and in a notice, and stays said while the guest reads it."""
        for titulo in titulos:
            e = self.esperar(lambda e: e["actual"] == titulo and e["error"], f"el aviso de «{titulo}»", 90)
            self.assertEqual((e["error"], e["motivo"]), (motivo, motivo.rstrip(".")))
            cargas = e["cargas"]
            time.sleep(2)
            e = self.estado()
            self.assertEqual((e["actual"], e["error"], e["cargas"]), (titulo, motivo, cargas))
        avisos = self.avisos()
        for titulo in titulos:
            self.assertTrue(any(a.startswith(f"No se reprodujo «{titulo}»") and motivo.rstrip(".") in a
                                for a in avisos), (titulo, avisos))

    def revisar_el_pie(self, nombre, motivo):
        """The reason at the foot of the screen, whole or cut with an ellipsis within the bottom
        strip, on at most two lines of letters a guest reads, in every skin at both window
        sizes; each picture is saved to the artifacts folder to be looked at."""
        sesion = self.programa.sesion()
        fallos = []
        for skin in ("sotaval", "brindex", "quelmar"):
            if skin != "sotaval":
                arnes.skin_elegir(sesion, skin)
                sesion.esperar_script(f"return document.querySelector('#pantalla-cantarel').dataset.skin === '{skin}'",
                                      20, f"la rockola con {skin}")
            for ancho, alto in ((1280, 820), (1920, 1080)):
                arnes.ventana_tamano(self.pantalla, sesion, ancho, alto)
                pie = arnes.esperar(lambda: sesion.ejecutar(MOTIVO_AL_PIE), 10, 0.1, "el motivo al pie")
                sesion.guardar_vista(f"motivo-{nombre}-{skin}-{ancho}x{alto}.png")
                if pie["texto"] != motivo.rstrip("."):
                    fallos.append(f"{skin} {ancho}x{alto}: dice {pie['texto']!r}")
                if not pie["dentro"]:
                    fallos.append(f"{skin} {ancho}x{alto}: se sale de la franja de abajo")
                if pie["lineas"] > 2:
                    fallos.append(f"{skin} {ancho}x{alto}: ocupa {pie['lineas']} líneas")
                if pie["letra"] < LETRA_MINIMA[ancho]:
                    fallos.append(f"{skin} {ancho}x{alto}: letra de {pie['letra']} px")
        if fallos:
            self.fail("\n".join(["el motivo al pie:", *fallos]))
