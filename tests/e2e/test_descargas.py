"""Music kept on the PC, in the real program against the fake account server (charging off):
two server tracks downloaded from the settings screen with their progress, played from the
jukebox's "Sin internet" tab with the server stopped, one deleted; a local and a server track
exported through the bridge with progress and exact bytes, and a body cut short refused."""
import glob
import hashlib
import json
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

# pista_exportar with a progress channel: {ok, valor | error, mensajes}.
EXPORTAR = """
const [pista, destino, listo] = arguments;
const mensajes = [];
const canal = new window.__rk.Channel();
canal.onmessage = (m) => mensajes.push(m);
window.__rk.invoke('pista_exportar', {pista, destino, onProgress: canal})
  .then((v) => setTimeout(() => listo({ok: true, valor: v, mensajes}), 100),
        (e) => setTimeout(() => listo({ok: false, error: String(e), mensajes}), 100));
"""

# Every text the download progress line shows, as it changes.
VIGILAR_AVANCE = """
window.__avances = [];
setInterval(() => {
  const a = document.querySelector('#dl-avance span');
  if (a && window.__avances[window.__avances.length - 1] !== a.textContent) window.__avances.push(a.textContent);
}, 15);
"""

VISTA = arnes.guion_rockola("return {src: m ? m.currentSrc : ''};")


class Descargas(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        # Ten tracks of 2 to 5 s; "Ana Lira" sings the second and the tenth.
        self.falsa.sembrar(catalogo={"n": 10, "videos": 0})
        self.hogar = arnes.Hogar()
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, rol="bar", cobrarCredito=False, volumen=0.5))
        self.audio = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "audio")
        self.sesion = arnes.abrir(pantalla, self.hogar)

    def tearDown(self):
        self.sesion.cerrar()
        self.falsa.cerrar()
        self.hogar.borrar()

    # ---- helpers ----
    def original(self, ruta):
        import urllib.parse
        medio = self.falsa.control("GET", "/medio?ruta=" + urllib.parse.quote(ruta, safe=""))
        with open(medio["archivo"], "rb") as f:
            return f.read()

    def entrada(self, ruta, extension="audio"):
        return os.path.join(self.audio, hashlib.sha256(ruta.encode()).hexdigest() + "." + extension)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar_vista(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def clic_texto(self, selector, texto):
        """Clicks the first element of `selector` whose text begins with `texto`."""
        ok = self.sesion.ejecutar(
            """const [sel, texto] = arguments;
               const e = [...document.querySelectorAll(sel)].find((x) => x.textContent.trim().startsWith(texto));
               if (e) e.click();
               return !!e;""", selector, texto)
        self.assertTrue(ok, f"{selector} «{texto}»")

    def exportar(self, pista, destino):
        return self.sesion.ejecutar_async(EXPORTAR, pista, destino)

    # ---- the test ----
    def test_descargar_tocar_sin_servidor_borrar_y_exportar(self):
        catalogo = self.falsa.control("GET", "/catalogo")
        de_ana = [p for p in catalogo if p["artist"] == "Ana Lira"]
        self.assertEqual(len(de_ana), 2)
        pistas = self.sesion.esperar_script(
            "const c = window.__rkCatalogo; return c && !c.cargando && c.pistas.length ? c.pistas : null",
            60, "el catálogo del servidor")
        self.assertEqual(len(pistas), 10)

        # ---- download the artist's two tracks from the settings screen ----
        # Slow enough for the progress line to be seen: about a second a track.
        self.falsa.regla(ruta="/player/media", goteo={"bytes": 2048, "intervalo_ms": 150}, veces=0)
        arnes.centro_abrir(self.sesion, "descargas")
        self.sesion.esperar_script("return !!document.querySelector('#dl-descargar')", 10, "la sección de descargas")
        self.clic_texto(".aj-segmentado button", "Por artista")
        self.sesion.teclas(self.sesion.buscar("#dl-artista"), "ana")
        self.clic_texto(".dl-chip", "Ana Lira")
        self.assertEqual(self.sesion.ejecutar("return document.querySelector('#dl-seleccion').textContent"),
                         "2 canciones · 2 por descargar")
        self.sesion.ejecutar(VIGILAR_AVANCE)
        self.sesion.clic(self.sesion.buscar("#dl-descargar"))
        self.sesion.esperar_script(
            "const a = document.querySelector('#dl-avance span'); return a && a.textContent.startsWith('Terminó')",
            60, "el fin de la descarga")
        avances = self.sesion.ejecutar("return window.__avances")
        self.assertEqual(avances[-1], "Terminó: 2 descargadas.")
        self.assertTrue(any(a.startswith("Descargando ") and " de 2: Canción 0" in a for a in avances), avances)
        self.falsa.control("DELETE", "/reglas")

        estado = self.sesion.ejecutar(
            """return {cuantas: document.querySelector('#dl-cuantas').textContent,
                       filas: [...document.querySelectorAll('.dl-fila strong')].map((e) => e.textContent),
                       seleccion: document.querySelector('#dl-seleccion').textContent}""")
        self.assertEqual(estado["cuantas"], "2")
        self.assertEqual(sorted(estado["filas"]), sorted(p["title"] for p in de_ana))
        self.assertEqual(estado["seleccion"], "2 canciones · ya están todas descargadas")
        self.sesion.guardar_vista("centro-descargas.png")
        for p in de_ana:
            with open(self.entrada(p["path"]), "rb") as f:
                self.assertEqual(f.read(), self.original(p["path"]))
            self.assertTrue(os.path.exists(self.entrada(p["path"], "fija")))
        with open(os.path.join(self.audio, "descargas.json")) as f:
            self.assertEqual(sorted(d["ruta"] for d in json.load(f)), sorted(p["path"] for p in de_ana))
        self.assertEqual(glob.glob(os.path.join(self.audio, "*.part")), [])
        # Requested once each, with "&dl=1".
        pedidos = self.falsa.registro("/player/media")
        self.assertEqual(len(pedidos), 2)
        self.assertTrue(all(v["consulta"].count("&dl=1") == 1 for v in pedidos))

        # ---- export through the bridge: a local file and a server track ----
        destino = self.hogar.carpeta("Mis copias")
        local = os.path.join(self.hogar.raiz, "canción local.mp3")
        datos = os.urandom(400_000)
        with open(local, "wb") as f:
            f.write(datos)
        pista_local = dict(pistas[0], id="l:" + local, origen="local", ruta=local)
        r = self.exportar(pista_local, os.path.join(destino, "copia ñ.mp3"))
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["valor"], os.path.join(destino, "copia ñ.mp3"))
        with open(os.path.join(destino, "copia ñ.mp3"), "rb") as f:
            self.assertEqual(f.read(), datos)
        self.assertEqual(r["mensajes"][0], {"fase": "Guardando canción", "actual": 0, "total": 400_000,
                                            "unidad": "bytes"})
        self.assertEqual(r["mensajes"][-1]["actual"], 400_000)

        servidor = next(p for p in pistas if p["ruta"] == catalogo[4]["path"])
        original = self.original(servidor["ruta"])
        r = self.exportar(servidor, os.path.join(destino, "del servidor.mp3"))
        self.assertTrue(r["ok"], r)
        with open(os.path.join(destino, "del servidor.mp3"), "rb") as f:
            self.assertEqual(f.read(), original)
        self.assertEqual([m["actual"] for m in (r["mensajes"][0], r["mensajes"][-1])], [0, len(original)])
        self.assertEqual([m["total"] for m in (r["mensajes"][0], r["mensajes"][-1])], [len(original)] * 2)

        # A body that ends before its length is refused; the earlier copy stays as it was.
        self.falsa.regla(ruta="/player/media", cortar_tras=1000)
        r = self.exportar(servidor, os.path.join(destino, "del servidor.mp3"))
        self.assertEqual(r.get("error"), "Se interrumpió la descarga. Puedes volver a intentarlo.")
        with open(os.path.join(destino, "del servidor.mp3"), "rb") as f:
            self.assertEqual(f.read(), original)
        self.assertEqual(sorted(os.listdir(destino)), ["copia ñ.mp3", "del servidor.mp3"])

        # ---- with the server stopped, both play from the jukebox's "Sin internet" tab ----
        self.falsa.cerrar()
        self.sesion.pulsar(arnes.ESCAPE)
        self.esperar_vista(lambda v: len(v["titulos"]) > 0, "la rockola")
        self.clic_texto("[role=tab]", "Sin internet (2)")
        self.sesion.ejecutar("document.activeElement && document.activeElement.blur()")
        v = self.esperar_vista(lambda v: len(v["titulos"]) == 2, "las dos descargadas")
        self.assertEqual(sorted(v["titulos"]), sorted(p["title"] for p in de_ana))
        sonadas = []
        for i in range(2):
            if i:
                self.sesion.pulsar(arnes.ABAJO)
                self.esperar_vista(lambda v: v["seleccion"] == 1, "la segunda fila")
            titulo = self.vista()["elegida"]
            self.sesion.pulsar(arnes.ENTER)
            self.esperar_vista(lambda v: v["dialogo"] == "Reproducir canción", "la confirmación", 5)
            self.sesion.pulsar(arnes.TAB, arnes.ENTER)
            v = self.esperar_vista(lambda v: v["dialogo"] is None and v["pie"] == titulo and not v["pausado"]
                                   and v["tiempo"] > 0.5, f"«{titulo}» sonando", 20)
            self.assertIn("/_ondal/", v["src"])
            sonadas.append(titulo)
        self.assertEqual(sorted(sonadas), sorted(p["title"] for p in de_ana))

        # ---- delete one from the settings screen ----
        arnes.centro_abrir(self.sesion, "descargas")
        quitada, queda = de_ana
        self.sesion.clic(self.sesion.buscar(f'button[aria-label="Quitar {quitada["title"]}"]'))
        self.sesion.esperar_script("return document.querySelector('#dl-cuantas').textContent === '1'", 10,
                                   "una descargada")
        for ext in ("audio", "tipo", "fija"):
            self.assertFalse(os.path.exists(self.entrada(quitada["path"], ext)), ext)
        self.assertTrue(os.path.exists(self.entrada(queda["path"], "fija")))
        with open(os.path.join(self.audio, "descargas.json")) as f:
            self.assertEqual([d["ruta"] for d in json.load(f)], [queda["path"]])


if __name__ == "__main__":
    unittest.main()
