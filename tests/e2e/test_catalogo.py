"""The page asks for the local catalogue with a progress channel and gets the library."""
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class CatalogoLocal(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.musica = os.path.join(self.hogar.raiz, "Música")
        for carpeta in ("Rock", "Cumbia"):
            os.makedirs(os.path.join(self.musica, carpeta))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame",
                     "-metadata", "title=Luna de Prueba", "-metadata", "artist=Los Ensayos",
                     os.path.join(self.musica, "Rock", "luna.mp3"))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=3", "-c:a", "flac",
                     os.path.join(self.musica, "Cumbia", "Sonidero - Baile.flac"))
        os.makedirs(os.path.join(self.musica, ".oculta"))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=1", os.path.join(self.musica, ".oculta", "no.mp3"))

    def tearDown(self):
        self.hogar.borrar()

    def test_progreso_y_catalogo(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes["carpetas"] = [self.musica]
            ajustes["fuente"] = "local"
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            r = sesion.ejecutar_async(
                """const listo = arguments[0];
                   const fases = [];
                   const canal = new window.__rk.Channel(m => fases.push(m));
                   window.__rk.invoke('catalogo_local', {recargar: true, onProgress: canal})
                     .then(c => setTimeout(() => listo({fases, catalogo: c, claves: Object.keys(c.pistas[0])}), 200),
                           e => listo({error: String(e)}));""")
            self.assertNotIn("error", r)
            nombres = [f["fase"] for f in r["fases"]]
            self.assertEqual(nombres[0], "Buscando archivos")
            self.assertEqual(nombres[-1], "Biblioteca lista")
            self.assertIn("Leyendo música y portadas", nombres)
            pistas = r["catalogo"]["pistas"]
            self.assertEqual(sorted(p["titulo"] for p in pistas), ["Luna de Prueba", "Sonidero - Baile"])
            luna = next(p for p in pistas if p["titulo"] == "Luna de Prueba")
            self.assertEqual(luna["artista"], "Los Ensayos")
            self.assertEqual(luna["categoria"], "Rock")
            self.assertEqual(luna["id"], "l:" + luna["ruta"])
            # Members reach the page in the record's declared order.
            self.assertEqual(r["claves"][:4], ["id", "titulo", "artista", "album"])
            # Without tags: the file name is the title and the folder stands in for the artist.
            baile = next(p for p in pistas if p["titulo"] == "Sonidero - Baile")
            self.assertEqual(baile["artista"], "Cumbia")
            # A second call without reloading answers from the cache, with no scan.
            r2 = sesion.ejecutar_async(
                """const listo = arguments[0]; const fases = [];
                   const canal = new window.__rk.Channel(m => fases.push(m));
                   window.__rk.invoke('catalogo_local', {recargar: false, onProgress: canal})
                     .then(c => setTimeout(() => listo({fases, n: c.pistas.length}), 200));""")
            self.assertEqual(r2, {"fases": [], "n": 2})
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
