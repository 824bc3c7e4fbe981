"""Online covers in the real window (the test variant, its cover services on the fakes): a
local track without a cover of its own shows the fake's photo of its artist once it stayed
selected, with the credits popover over it; the covers card of the settings clears the folder,
its figures return to 0 and the shown track's cover is searched again."""
import os
import time
import unittest

import arnes

BIBLIOTECA = {
    # The first folder gets a cover of its own (arnes.biblioteca_generar), the second none.
    ("Los Faroles del Puerto", "Cumbia"): ["Marea de medianoche"],
    ("Ana Lucía", "Pop"): ["Amanecer", "Brisa de mar"],
}

PORTADA = """
const img = document.querySelector('.kv-portada-img');
const estado = document.querySelector('.kv-portada-estado');
const boton = document.querySelector('.kv-portada-marco [aria-label="Créditos de la imagen"]');
return img && {src: img.getAttribute('src'), alt: img.getAttribute('alt'), cargada: img.complete && img.naturalWidth > 0,
               estado: estado && estado.textContent, creditos: !!boton,
               elegida: (document.querySelector('.kv-fila-elegida .kv-fila-titulo-texto') || {}).textContent};
"""

# The lines of the open credits that lie under one of the cover's arrows.
BAJO_FLECHAS = """
const flechas = [...document.querySelectorAll('.kv-portada-caja .kv-flecha')].map((f) => f.getBoundingClientRect());
const choca = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
return [...document.querySelectorAll('.kv-portada-marco .pc-creditos-panel > *')]
  .filter((n) => { const r = n.getBoundingClientRect(); return flechas.some((f) => choca(r, f)); })
  .map((n) => n.textContent);
"""


class Portadas(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pantalla = arnes.Pantalla("1960x1200x24")  # room for a 1920 x 1080 window
        cls.hogar = arnes.Hogar()
        cls.falsas = arnes.PortadasFalsas()
        try:
            cls.musica = os.path.join(cls.hogar.raiz, "Música")
            arnes.biblioteca_generar(cls.musica, BIBLIOTECA, segundos=5)
            cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [cls.musica], "volumen": 0.2})
            cls.sesion = arnes.abrir(cls.pantalla, cls.hogar, "#pantalla-cantarel", 60, "la rockola",
                                     programa=arnes.PROGRAMA_SERVICIOS, args=cls.falsas.argumentos())
        except BaseException:
            cls.falsas.cerrar()
            cls.hogar.borrar()
            cls.pantalla.cerrar()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.sesion.cerrar()
        cls.falsas.cerrar()
        cls.hogar.borrar()
        cls.pantalla.cerrar()

    def portada(self):
        return self.sesion.ejecutar(PORTADA)

    def carpeta(self):
        return os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "portadas-online")

    def elegir_ana(self):
        """Moves the selection down to a track of Ana Lucía (the list is in artist order)."""
        arnes.esperar(lambda: (self.portada() or {}).get("elegida"), 30, que="una canción elegida")
        for _ in range(5):
            if self.portada()["elegida"] in ("Amanecer", "Brisa de mar"):
                return
            self.sesion.pulsar(arnes.ABAJO)
            time.sleep(0.2)
        self.fail(f"no se llegó a Ana Lucía: {self.portada()}")

    def test_foto_del_artista_con_creditos_y_la_tarjeta_que_limpia(self):
        self.elegir_ana()
        vista = arnes.esperar_estado(self.portada, lambda v: "portadas-online" in v["src"] and v["cargada"], 60,
                                     que="la foto de Ana Lucía")
        self.assertEqual(vista["alt"], "Foto de Ana Lucía")
        self.assertTrue(vista["creditos"])
        self.assertIsNone(vista["estado"])
        pedidas = self.falsas.registro()
        self.assertEqual([e["anfitrion"] for e in pedidas],
                         ["www.wikidata.org", "www.wikidata.org", "commons.wikimedia.org", "upload.wikimedia.org"])

        # The credits popover over the image.
        self.sesion.clic(self.sesion.buscar('.kv-portada-marco [aria-label="Créditos de la imagen"]'))
        panel = self.sesion.esperar_script(
            "const p = document.querySelector('.kv-portada-marco .pc-creditos-panel');"
            "return p && [...p.children].map((e) => [e.tagName, e.textContent, e.getAttribute('href')]);",
            10, "el panel de créditos")
        self.assertEqual(panel, [
            ["STRONG", "Foto del artista · Ana Lucía", None],
            ["SPAN", "Fotógrafo Uno", None],
            ["A", "CC BY-SA 4.0", "https://creativecommons.org/licenses/by-sa/4.0"],
            ["A", "Ver fuente · Wikimedia Commons ↗", "https://commons.wikimedia.org/wiki/File%3AAna%20Luc%C3%ADa%20en%20vivo.jpg"],
        ])
        self.assertEqual(self.sesion.ejecutar(
            "return document.querySelector('.kv-portada-marco [aria-label=\"Créditos de la imagen\"]')"
            ".getAttribute('aria-expanded')"), "true")
        for ancho, alto in ((1280, 820), (1920, 1080)):
            arnes.ventana_tamano(self.pantalla, self.sesion, ancho, alto)
            # The cover's arrows lie half over the image: none of the credits' lines under them.
            self.assertEqual(self.sesion.ejecutar(BAJO_FLECHAS), [], f"{ancho} x {alto}")
            self.sesion.guardar_vista(f"portada-creditos-{ancho}x{alto}.png")
        # Escape closes them and the jukebox has the keys again.
        self.sesion.pulsar(arnes.ESCAPE)
        self.sesion.esperar_script(
            "return !document.querySelector('.pc-creditos-panel') && "
            "document.activeElement === document.querySelector('#pantalla-cantarel')", 10, "los créditos cerrados")

        # The covers card: one image saved; clearing empties the folder and asks again.
        arnes.centro_abrir(self.sesion, "apariencia")
        cifras = "return (document.querySelector('#portadas-imagenes') || {}).textContent"
        self.sesion.esperar_script(f"{cifras} === '1 imágenes guardadas'", 20, "la cifra de la tarjeta")
        self.sesion.ejecutar("document.querySelector('#aj-portadas').scrollIntoView()")
        self.sesion.guardar_vista("portadas-tarjeta-1920x1080.png")
        self.falsas.control("DELETE", "/registro")
        # The shown track asks for its photo again as soon as the folder is cleared: the photo is
        # held a while, so the emptied folder and the figures read after it are seen first.
        self.falsas.regla(anfitrion="upload.wikimedia.org", retraso_ms=4000)
        self.sesion.clic(self.sesion.buscar("#portadas-limpiar"))
        self.sesion.esperar_script(
            "return (document.querySelector('#aj-portadas .aj-mensaje') || {}).textContent?.trim() === "
            "'Caché de imágenes eliminada.'", 30, "la caché eliminada")
        # The card says the clearing worked, then reads its figures again.
        self.sesion.esperar_script(f"{cifras} === '0 imágenes guardadas'", 20, "las cifras leídas otra vez")
        self.assertEqual(self.sesion.ejecutar("return document.querySelector('#portadas-megas').textContent"),
                         "0.0 MB · Se reutilizan sin conexión · Límite de 150 MB")
        self.assertFalse(os.path.exists(self.carpeta()))
        # The shown track asks again, and its photo is back on disk.
        arnes.esperar(lambda: len(self.falsas.registro("upload.wikimedia.org")) == 1, 60, que="la foto pedida otra vez")
        arnes.esperar(lambda: os.path.isdir(self.carpeta()) and any(n.endswith(".jpg") for n in os.listdir(self.carpeta())),
                      20, que="la foto guardada otra vez")
        self.sesion.pulsar(arnes.ESCAPE)
        arnes.esperar_estado(self.portada, lambda v: "portadas-online" in v["src"] and v["cargada"], 30,
                             que="la foto otra vez en la rockola")


if __name__ == "__main__":
    unittest.main()
