"""Settings saved from the page, kept across a restart, and images imported beside them."""
import json
import os
import stat
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class Ajustes(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.config = os.path.join(self.hogar.config, arnes.CARPETA_PROGRAMA)
        self.ajustes = os.path.join(self.config, "ajustes.json")

    def tearDown(self):
        self.hogar.borrar()

    def sesion(self):
        return arnes.abrir_modulo(pantalla, self.hogar)

    def ok(self, respuesta):
        self.assertTrue(respuesta["ok"], respuesta)
        return respuesta["value"]

    def elegida(self, nombre, contenido):
        ruta = os.path.join(self.hogar.raiz, "elegidas", nombre)
        os.makedirs(os.path.dirname(ruta), exist_ok=True)
        with open(ruta, "wb") as f:
            f.write(contenido)
        return ruta

    def test_guardar_sobrevive_al_reinicio(self):
        musica = self.hogar.carpeta("música")
        sesion = self.sesion()
        try:
            actuales = self.ok(sesion.invocar("ajustes_leer"))
            self.assertNotEqual(actuales["volumen"], 0.35)
            nuevos = dict(actuales, volumen=0.35, carpetas=[musica], claveAjena=1)
            guardados = self.ok(sesion.invocar("ajustes_guardar", {"ajustes": nuevos}))
            self.assertEqual(guardados["volumen"], 0.35)
            self.assertEqual(guardados["carpetas"], [musica])
            self.assertNotIn("claveAjena", guardados)

            self.assertEqual(stat.S_IMODE(os.stat(self.ajustes).st_mode), 0o600)
            with open(self.ajustes, encoding="utf-8") as f:
                en_disco = json.load(f)
            self.assertEqual(en_disco["volumen"], 0.35)
            self.assertEqual(en_disco["carpetas"], [musica])
            self.assertEqual(self.ok(sesion.invocar("ajustes_leer")), guardados)
        finally:
            sesion.cerrar()

        sesion = self.sesion()
        try:
            leidos = self.ok(sesion.invocar("ajustes_leer"))
            self.assertEqual(leidos["volumen"], 0.35)
            self.assertEqual(leidos["carpetas"], [musica])
            self.assertEqual(leidos, guardados)
        finally:
            sesion.cerrar()

    def test_importar_imagenes(self):
        jpeg = self.elegida("Promo.2024.png", b"\xff\xd8\xff")
        png = self.elegida("fondo.jpeg", b"\x89PNG\r\n\x1a\n" + b"\x00" * 32)
        texto = self.elegida("nota.png", b"no soy una imagen\n")
        sesion = self.sesion()
        try:
            registros = self.ok(sesion.invocar("publicidad_importar", {"rutas": [jpeg]}))
            guardada = os.path.join(self.config, "publicidad", "d26c8438d57062cb.jpg")
            self.assertEqual(registros, [{"id": "d26c8438d57062cb", "ruta": guardada, "titulo": "Promo.2024",
                                          "subtitulo": "", "activo": True}])
            with open(guardada, "rb") as f:
                self.assertEqual(f.read(), b"\xff\xd8\xff")

            fondo = self.ok(sesion.invocar("fondo_importar", {"ruta": png}))
            self.assertEqual(os.path.dirname(fondo), os.path.join(self.config, "fondos"))
            self.assertRegex(os.path.basename(fondo), r"^[0-9a-f]{16}\.png$")
            with open(fondo, "rb") as f, open(png, "rb") as g:
                self.assertEqual(f.read(), g.read())

            self.assertEqual(sesion.invocar("publicidad_importar", {"rutas": [jpeg, texto]}),
                             {"ok": False, "error": "Usa imágenes PNG, JPG, WEBP o GIF válidas."})
            self.assertEqual(sesion.invocar("publicidad_importar", {"rutas": [jpeg] * 31}),
                             {"ok": False, "error": "Elige hasta 30 imágenes a la vez."})
            self.assertEqual(sesion.invocar("fondo_importar", {"rutas": [png]}), {"ok": False, "error":
                             "invalid args `ruta` for command `fondo_importar`: "
                             "command fondo_importar missing required key ruta"})
            self.assertEqual(os.listdir(os.path.join(self.config, "publicidad")), ["d26c8438d57062cb.jpg"])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
