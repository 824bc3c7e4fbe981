"""The real window loads a local folder at start: the root view's catalogue holds its tracks
and categories, record for record as the local catalogue command gives them."""
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class CatalogoEnLaPagina(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.musica = os.path.join(self.hogar.raiz, "Música local")
        rock = os.path.join(self.musica, "Rock en español")
        cumbia = os.path.join(self.musica, "Cumbia")
        karaoke = os.path.join(self.musica, "Karaoke")
        for carpeta in (rock, cumbia, karaoke):
            os.makedirs(carpeta)
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame",
                     "-metadata", "title=Canción \"Luna\"", "-metadata", "artist=Los Ensayos",
                     "-metadata", "genre=Rock", os.path.join(rock, "luna.mp3"))
        arnes.ffmpeg("-f", "lavfi", "-i", "testsrc=size=300x300", "-frames:v", "1", os.path.join(rock, "cover.jpg"))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=3", "-c:a", "flac",
                     os.path.join(cumbia, "Sonidero - Baile.flac"))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libmp3lame",
                     os.path.join(karaoke, "Ñandú - Tema.mp3"))
        with open(os.path.join(karaoke, "Ñandú - Tema.cdg"), "wb") as f:
            f.write(b"\x09" * 24 * 50)
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [self.musica]})

    def tearDown(self):
        self.hogar.borrar()

    def test_la_vista_raiz_tiene_las_pistas_y_categorias(self):
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            sesion.esperar_script(
                "const c = window.__rkCatalogo; return !!c && !c.cargando && c.pistas.length > 0",
                limite=60, que="la carga del catálogo al arrancar")
            pagina = sesion.ejecutar(
                """const c = window.__rkCatalogo;
                   return {pistas: c.pistas, categorias: c.categorias, error: c.error,
                           claves: c.pistas.map((p) => Object.keys(p)),
                           mismas: c.indice().normalizadas.every((p, k) => p === c.pistas[k]),
                           texto: document.querySelector('#pantalla-cantarel').textContent};""")
            # The same command in its plain JSON form, straight through the bridge.
            plano = sesion.invocar("catalogo_local", {"recargar": False, "onProgress": "__CHANNEL__:999999"})
            self.assertTrue(plano["ok"], plano)
            self.assertIsNone(pagina["error"])
            # Local tracks are kept once: the browsing index names them as shown (artist, genre
            # and category) in the very records the root view holds; the rest is as sent.
            self.assertTrue(pagina["mismas"])
            def sin_nombres(pistas):
                return [{k: v for k, v in p.items() if k not in ("artista", "genero", "categoria")} for p in pistas]
            self.assertEqual(sin_nombres(pagina["pistas"]), sin_nombres(plano["value"]["pistas"]))
            self.assertEqual(pagina["categorias"], plano["value"]["categorias"])
            orden = ["id", "titulo", "artista", "album", "genero", "duracion", "tipo", "origen", "ruta",
                     "portada", "cdg", "tamano", "karaoke", "categoria"]
            self.assertEqual(pagina["claves"], [orden] * 3)

            por_titulo = {p["titulo"]: p for p in pagina["pistas"]}
            self.assertEqual(set(por_titulo), {'Canción "Luna"', "Sonidero - Baile", "Ñandú - Tema"})
            luna = por_titulo['Canción "Luna"']
            self.assertEqual(luna["ruta"], os.path.join(self.musica, "Rock en español", "luna.mp3"))
            self.assertEqual(luna["id"], "l:" + luna["ruta"])
            self.assertIsNotNone(luna["portada"])
            tema = por_titulo["Ñandú - Tema"]
            self.assertTrue(tema["karaoke"])
            self.assertEqual(tema["cdg"], os.path.join(self.musica, "Karaoke", "Ñandú - Tema.cdg"))
            self.assertEqual(sorted(c["nombre"] for c in pagina["categorias"]), ["Cumbia", "Karaoke", "Rock en español"])
            for titulo in por_titulo:
                self.assertIn(titulo, pagina["texto"])

            # The browsing index of the same catalogue: normalised tracks and counted genres.
            indice = sesion.ejecutar(
                """const i = window.__rkCatalogo.indice();
                   return {generos: i.generos, letras: i.letras, artistas: i.artistas.map((a) => a.nombre)};""")
            self.assertIn({"nombre": "Rock", "total": 1}, indice["generos"])
            self.assertIn("Los Ensayos", indice["artistas"])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
