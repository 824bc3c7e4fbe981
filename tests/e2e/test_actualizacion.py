"""The self-update in the real window: the test variant of the program asks the fake update
server, whose signed offer is newer, and the update dialog opens by itself over the jukebox; a
tampered package is refused and offered again; the download shows its progress; "Abrir
instalador" hands the verified deb to the desktop opener (a fake xdg-open that records it)."""
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

TITULO = "return (document.querySelector('.act-panel h2') || {}).textContent || null"
PRINCIPAL = "return (document.querySelector('.act-panel .act-primario') || {}).textContent || null"

# Every text the progress line shows, as it changes.
VIGILAR_AVANCE = """
window.__avances = [];
setInterval(() => {
  const a = document.querySelector('.act-progreso');
  const t = a && a.textContent;
  if (t && window.__avances[window.__avances.length - 1] !== t) window.__avances.push(t);
}, 15);
"""


class Actualizacion(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.ActualizacionesFalsas()
        self.hogar = arnes.Hogar()
        musica = self.hogar.carpeta("Música")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame", os.path.join(musica, "tono.mp3"))
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.2})
        self.falsa.oferta(version="1.3.0", bytes=2_000_000, notas=["Búsqueda más rápida en la rockola."])
        # The first download gets a package with one byte changed; the next ones trickle in.
        self.falsa.regla(ruta="/descargas/", paquete={"alterar": True})
        self.falsa.regla(ruta="/descargas/", goteo={"bytes": 131072, "intervalo_ms": 60}, veces=0)
        self.sesion = arnes.abrir(pantalla, self.hogar, listo="#pantalla-cantarel", limite=60,
                                  programa=arnes.PROGRAMA_SERVICIOS, args=self.falsa.argumentos())

    def tearDown(self):
        self.sesion.cerrar()
        self.falsa.cerrar()
        self.hogar.borrar()

    def pulsar_principal(self):
        self.sesion.clic(self.sesion.buscar(".act-panel .act-primario"))

    def test_el_dialogo_descarga_verifica_y_abre_el_instalador(self):
        s = self.sesion
        self.assertEqual(s.esperar_script(TITULO, limite=30, que="el diálogo por sí solo"), "Nueva versión disponible")
        texto = s.ejecutar("return document.querySelector('.act-panel').textContent")
        for parte in ("RukCantarel 1.3.0", f"Versión instalada · {arnes.VERSION}", "Búsqueda más rápida en la rockola.",
                      "Descarga · 1.9 MB · linux"):
            self.assertIn(parte, texto)
        s.guardar_vista("actualizacion-oferta.png")

        # A tampered package: refused after the whole transfer, offered again.
        self.pulsar_principal()
        s.esperar_script("return document.querySelector('.act-panel .act-error')", limite=30,
                         que="el error de verificación")
        self.assertEqual(s.ejecutar("return document.querySelector('.act-panel .act-error').textContent"),
                         "El archivo no pasó la verificación. Vuelve a descargarlo.")
        self.assertEqual(s.ejecutar(PRINCIPAL), "Reintentar descarga")

        s.ejecutar(VIGILAR_AVANCE)
        self.pulsar_principal()
        s.esperar_script("return (" + TITULO[len("return "):] + ") === 'Actualización preparada'", limite=60,
                         que="la descarga verificada")
        avances = s.ejecutar("return window.__avances")
        self.assertTrue(any("%" in a and "100%" not in a for a in avances), avances)
        self.assertIn("La música puede seguir reproduciéndose durante la descarga.", avances[0])
        paquete = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "actualizaciones", "RukCantarel-1.3.0.deb")
        self.assertTrue(os.path.exists(paquete))

        self.assertEqual(s.ejecutar(PRINCIPAL), "Abrir instalador")
        self.pulsar_principal()
        self.assertEqual(self.hogar.abiertos(), [paquete])
        s.esperar_script("return (document.querySelector('.act-panel .act-mensaje') || {}).textContent === "
                         "'Instalador abierto. Sigue los pasos del sistema para completar la actualización.'",
                         que="el aviso del instalador")
        s.guardar_vista("actualizacion-lista.png")


if __name__ == "__main__":
    unittest.main()
