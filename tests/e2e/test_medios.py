"""The real web view plays local files through the program's media server, and seeks."""
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


REPRODUCIR = """
const [url, etiqueta, listo] = arguments;
const m = document.createElement(etiqueta);
m.muted = false;
m.src = url;
document.body.appendChild(m);
const fallo = () => listo({error: m.error ? m.error.code + ' ' + m.error.message : 'error'});
m.addEventListener('error', fallo);
m.play().then(() => {
  const avanzar = () => {
    if (m.currentTime < 0.5) return setTimeout(avanzar, 50);
    m.addEventListener('seeked', () => {
      const seguir = () => m.currentTime >= 6.2 ? listo({duracion: m.duration, tiempo: m.currentTime,
                                                          pausado: m.paused, ancho: m.videoWidth || 0})
                                                : setTimeout(seguir, 50);
      seguir();
    }, {once: true});
    m.currentTime = 6;
  };
  avanzar();
}, e => listo({error: String(e)}));
"""


class Medios(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.musica = cls.hogar.carpeta("Música con eñe")
        cls.mp3 = os.path.join(cls.musica, "canción uno.mp3")
        cls.mp4 = os.path.join(cls.musica, "video #1.mp4")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:a", "libmp3lame", "-b:a", "128k",
                     cls.mp3)
        arnes.ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
                     "sine=frequency=660:duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                     "-shortest", cls.mp4)
        cls.fuera = os.path.join(cls.hogar.raiz, "fuera.mp3")
        with open(cls.fuera, "wb") as f:
            f.write(b"no se sirve")
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar))
        cls.carpetas([cls.musica])

    @classmethod
    def carpetas(cls, lista):
        ajustes = cls.sesion.invocar("ajustes_leer")["value"]
        ajustes["carpetas"] = lista
        r = cls.sesion.invocar("ajustes_guardar", {"ajustes": ajustes})
        assert r["ok"], r

    def url(self, ruta):
        r = self.sesion.invocar("url_local", {"ruta": ruta})
        self.assertTrue(r["ok"], r)
        return r["value"]

    def test_base_del_servidor(self):
        r = self.sesion.invocar("stream_base")
        self.assertTrue(r["ok"], r)
        self.assertRegex(r["value"], r"^http://127\.0\.0\.1:\d+/[0-9a-f]{24}$")

    def test_reproduce_y_salta(self):
        for ruta, etiqueta in ((self.mp3, "audio"), (self.mp4, "video")):
            with self.subTest(etiqueta=etiqueta):
                r = self.sesion.ejecutar_async(REPRODUCIR, self.url(ruta), etiqueta)
                self.assertNotIn("error", r)
                self.assertAlmostEqual(r["duracion"], 10, delta=0.5)
                self.assertGreaterEqual(r["tiempo"], 6.2)
                self.assertFalse(r["pausado"])
                if etiqueta == "video":
                    self.assertEqual(r["ancho"], 320)

    def estado(self, ruta):
        return self.sesion.ejecutar_async(
            "fetch(arguments[0]).then(x => arguments[1](x.status), e => arguments[1](String(e)))",
            self.url(ruta))

    def test_solo_las_carpetas_de_musica_guardadas(self):
        # Files outside the music folders, the cache and the imported images answer 404; the
        # folders follow every save of the settings.
        self.assertEqual(self.estado(self.fuera), 404)
        self.assertEqual(self.estado(os.path.join(self.hogar.config, arnes.CARPETA_PROGRAMA,
                                                  "ajustes.json")), 404)
        try:
            self.carpetas([])
            self.assertEqual(self.estado(self.mp3), 404)
            self.carpetas([self.hogar.raiz])
            self.assertEqual(self.estado(self.fuera), 200)
        finally:
            self.carpetas([self.musica])
        self.assertEqual(self.estado(self.mp3), 200)
        self.assertEqual(self.estado(self.fuera), 404)

    def test_rango_desde_la_pagina(self):
        r = self.sesion.ejecutar_async(
            """fetch(arguments[0], {headers: {Range: 'bytes=100-199'}})
                 .then(async x => arguments[1]({estado: x.status,
                                                bytes: Array.from(new Uint8Array(await x.arrayBuffer()))}))""",
            self.url(self.mp3))
        with open(self.mp3, "rb") as f:
            f.seek(100)
            esperado = list(f.read(100))
        self.assertEqual(r, {"estado": 206, "bytes": esperado})


if __name__ == "__main__":
    unittest.main()
