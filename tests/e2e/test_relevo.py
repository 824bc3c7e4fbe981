"""Server tracks in the real web view through the relay: a first play to the end fills the audio
cache; a seek during a first play drops that play's partial file; a second play comes from the
cache, seeks, and asks the server for nothing."""
import glob
import hashlib
import os
import unittest
import urllib.parse

import arnes

pantalla = arnes.pantalla_compartida()

# Plays the address to its end; with `salto`, seeks there once `antes` seconds have played.
REPRODUCIR = """
const [url, salto, antes, listo] = arguments;
const m = document.createElement('audio');
document.body.appendChild(m);
let salto_hecho = false, tiempos = [];
const fin = (r) => { m.remove(); listo(r); };
m.addEventListener('error', () => fin({error: m.error ? m.error.code + ' ' + m.error.message : 'error'}));
m.addEventListener('ended', () => fin({duracion: m.duration, tiempo: m.currentTime, salto_hecho, tiempos}));
m.addEventListener('timeupdate', () => {
  tiempos.push(Math.round(m.currentTime * 10) / 10);
  if (salto !== null && !salto_hecho && m.currentTime >= antes) { salto_hecho = true; m.currentTime = salto; }
});
m.src = url;
m.play().catch(e => fin({error: String(e)}));
"""


class Relevo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.falsa = cls.enterClassContext(arnes.CuentaFalsa())
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar))
        ajustes = cls.sesion.invocar("ajustes_leer")["value"]
        ajustes.update(arnes.ajustes_cuenta(cls.falsa, cobrarCredito=False))
        r = cls.sesion.invocar("ajustes_guardar", {"ajustes": ajustes})
        assert r["ok"], r
        cls.audio = os.path.join(cls.hogar.cache, arnes.CARPETA_PROGRAMA, "audio")

    def direccion(self, ruta):
        r = self.sesion.invocar("stream_remoto", {"ruta": ruta})
        self.assertTrue(r["ok"], r)
        self.assertRegex(r["value"], r"^http://127\.0\.0\.1:\d+/[0-9a-f]{24}/_ondal/[0-9a-f]{24}$")
        return r["value"]

    def tocar(self, url, salto=None, antes=0.0):
        r = self.sesion.ejecutar_async(REPRODUCIR, url, salto, antes)
        self.assertNotIn("error", r)
        return r

    def entrada(self, ruta):
        return os.path.join(self.audio, hashlib.sha256(ruta.encode()).hexdigest() + ".audio")

    def original(self, ruta):
        with open(self.falsa.control("GET", "/medio?ruta=" + urllib.parse.quote(ruta, safe=""))["archivo"], "rb") as f:
            return f.read()

    def medios(self, desde=0):
        return [v for v in self.falsa.registro("/player/media") if v["n"] > desde]

    def sembrar(self, **catalogo):
        """Silent MP3 tracks (about 4 KB a second) in place of the fake's catalogue."""
        self.falsa.sembrar(catalogo={"videos": 0, **catalogo})
        return self.falsa.control("GET", "/catalogo")

    def test_primera_vuelta_guarda_y_la_segunda_sale_de_la_cache(self):
        ruta = self.sembrar(n=4)[2]["path"]  # 4 s
        r = self.tocar(self.direccion(ruta))
        self.assertAlmostEqual(r["duracion"], 4, delta=0.3)
        arnes.esperar(lambda: os.path.exists(self.entrada(ruta)), 10, 0.1, "la entrada de la caché")
        with open(self.entrada(ruta), "rb") as f:
            self.assertEqual(f.read(), self.original(ruta))
        self.assertEqual(glob.glob(os.path.join(self.audio, "*.part")), [])

        ultimo = max(v["n"] for v in self.falsa.registro())
        r = self.tocar(self.direccion(ruta), salto=3.0, antes=0.5)
        self.assertTrue(r["salto_hecho"])
        self.assertGreaterEqual(max(r["tiempos"]), 3.5)
        self.assertEqual(self.medios(ultimo), [], "from the cache: not even the check request")

    def test_un_salto_en_la_primera_vuelta_no_deja_parcial(self):
        # 300 s (1.2 MB) at 160 KB a second: the first connection is still open at the seek, and
        # the target lies far enough ahead that the web view asks for it instead of waiting.
        ruta = self.sembrar(n=1, segundos=300)[0]["path"]
        self.falsa.regla(ruta="/player/media", metodo="GET", goteo={"bytes": 16384, "intervalo_ms": 100}, veces=0)
        try:
            ultimo = max([v["n"] for v in self.falsa.registro()] or [0])
            r = self.tocar(self.direccion(ruta), salto=296.0, antes=0.3)
        finally:
            self.falsa.control("DELETE", "/reglas")
        self.assertTrue(r["salto_hecho"])
        self.assertAlmostEqual(r["duracion"], 300, delta=0.5)
        pedidos = [v for v in self.medios(ultimo) if v["metodo"] == "GET"]
        rangos = [v["cabeceras"].get("range") for v in pedidos]
        self.assertIn(rangos[0], (None, "bytes=0-"), rangos)
        self.assertTrue(any(x and int(x[6:].split("-")[0]) > 1_000_000 for x in rangos[1:]), rangos)
        arnes.esperar(lambda: not glob.glob(os.path.join(self.audio, "*.part")), 10, 0.1, "sin parciales")
        self.assertFalse(os.path.exists(self.entrada(ruta)), "a play with a seek caches nothing")


if __name__ == "__main__":
    unittest.main()
