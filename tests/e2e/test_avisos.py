"""What the operator is told when something is wrong: a damaged ajustes.json kept aside and
named on screen, a music folder that is not there named on the library card, and the titles
of karaoke zips made on Linux."""
import glob
import os
import subprocess
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

def texto_de(sesion, css):
    return sesion.ejecutar("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css)


class Avisos(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.config = self.hogar.config_programa()

    def tearDown(self):
        self.hogar.borrar()

    def abrir(self):
        return arnes.abrir(pantalla, self.hogar)

    def test_ajustes_danado_sobrevive_un_guardado_y_se_avisa(self):
        # A settings file cut short: the account and the prices in it must not be lost.
        danado = (b'{\n  "servidor": "https://ondal.mi-bar.mx",\n  "token": "tok-123",\n'
                  b'  "usuario": "dueno",\n  "precioUnidad": "mxn",\n  "volumen": 0.')
        with open(os.path.join(self.config, "ajustes.json"), "wb") as f:
            f.write(danado)
        sesion = self.abrir()
        try:
            aviso = sesion.esperar_script(
                "const e = document.querySelector('.kv-aviso-archivos-apartados'); return e && e.textContent", 10,
                "el aviso del archivo apartado")
            copias = glob.glob(os.path.join(self.config, "ajustes.json.danado-*"))
            self.assertEqual(len(copias), 1)
            self.assertIn(copias[0], aviso)
            self.assertIn("No se pudo leer tu archivo de ajustes", aviso)

            # The first save of a new installation: the login screen's local button.
            sesion.clic(sesion.buscar("#pantalla-entrar .is-local"))
            arnes.esperar(lambda: sesion.invocar("ajustes_leer")["value"]["fuente"] == "local", 15, 0.2,
                          "el guardado")
            with open(os.path.join(self.config, "ajustes.json"), "rb") as f:
                self.assertIn(b'"fuente": "local"', f.read())
            with open(copias[0], "rb") as f:
                self.assertEqual(f.read(), danado)

            # The settings screen says it too, with the same path.
            sesion.pulsar("m")
            nota = sesion.esperar_script(
                "const e = document.querySelector('#aj-archivos-apartados'); return e && e.textContent", 10,
                "la nota del Centro de control")
            self.assertIn(copias[0], nota)
        finally:
            sesion.cerrar()

        # The next start finds a good file: nothing more to tell.
        sesion = self.abrir()
        try:
            self.assertEqual(sesion.invocar("archivos_apartados")["value"], [])
            self.assertIsNone(texto_de(sesion, ".kv-aviso-archivos-apartados"))
        finally:
            sesion.cerrar()

    def test_carpeta_que_falta_se_nombra_tras_explorar(self):
        musica = self.hogar.carpeta("Musica")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame", os.path.join(musica, "uno.mp3"))
        usb = os.path.join(self.hogar.raiz, "media", "USB", "Karaoke")  # an unplugged disk
        sesion = self.abrir()
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(fuente="local", carpetas=[musica, usb])
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            sesion.ejecutar("location.reload()")
            sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel')", 20, "la rockola")
            arnes.centro_abrir(sesion)
            # The summary does not call this library up to date.
            sesion.esperar_script("return document.querySelector('.aj-bienvenida h2').textContent"
                                  ".includes('Tu biblioteca necesita atención')", 10, "el resumen con la alerta")

            sesion.clic(sesion.buscar("#aj-nav-biblioteca"))
            sesion.clic(sesion.buscar("#aj-explorar"))
            aviso = sesion.esperar_script(
                "const e = document.querySelector('.aj-aviso'); return e && !e.textContent.includes('Buscando')"
                " && e.textContent", 30, "el aviso de la exploración")
            self.assertIn("No se pudo leer la carpeta Karaoke", aviso)
            self.assertIn("1 pista en 1 bloque", aviso)
            filas = sesion.ejecutar(
                "return [...document.querySelectorAll('.aj-carpeta')].map(li => "
                "({ruta: li.querySelector('small').textContent, problema: li.classList.contains('con-problema'),"
                "  texto: li.textContent}))")
            por_ruta = {f["ruta"]: f for f in filas}
            self.assertTrue(por_ruta[usb]["problema"])
            self.assertIn("No se encuentra la carpeta", por_ruta[usb]["texto"])
            self.assertFalse(por_ruta[musica]["problema"])
            self.assertIn("Sin leer: 1 carpeta(s).", texto_de(sesion, ".aj-nota.advertencia"))
        finally:
            sesion.cerrar()

    def test_zip_hecho_en_linux_da_el_titulo_con_ene(self):
        musica = os.path.join(self.hogar.raiz, "Musica", "Karaoke")
        fuente = os.path.join(self.hogar.raiz, "fuente")
        os.makedirs(musica)
        os.makedirs(fuente)
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libvorbis",
                     os.path.join(fuente, "cancion ñ.ogg"))
        with open(os.path.join(fuente, "cancion ñ.cdg"), "wb") as f:
            f.write(b"\x09" * 24 * 10)
        # Info-ZIP as Linux ships it: UTF-8 names without the UTF-8 flag.
        subprocess.run(["zip", "-q", "-j", os.path.join(musica, "pack.zip"),
                        os.path.join(fuente, "cancion ñ.ogg"), os.path.join(fuente, "cancion ñ.cdg")],
                       check=True, env={**os.environ, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        sesion = self.abrir()
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            ajustes.update(fuente="local", carpetas=[os.path.dirname(musica)])
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            r = sesion.ejecutar_async(
                """const listo = arguments[0];
                   window.__rk.invoke('catalogo_local', {recargar: true, onProgress: new window.__rk.Channel(() => {})})
                     .then(c => listo(c.pistas), e => listo({error: String(e)}));""")
            self.assertNotIn("error", r)
            self.assertEqual([p["titulo"] for p in r], ["cancion ñ"])
            self.assertTrue(r[0]["karaoke"])
            self.assertTrue(r[0]["ruta"].endswith("/cancion ñ.ogg"))
            self.assertTrue(os.path.isfile(r[0]["cdg"]))
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
