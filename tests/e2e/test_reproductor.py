"""The page's player in the real web view: tracks of a generated folder play through the local
media server, in order, shuffled and repeated; errors are shown and retried; the equaliser
reaches the audio graph. The player is mounted by a test-only page of the test program."""
import http.server
import os
import re
import shutil
import threading
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ERROR_PISTA = "Esta pista no se pudo reproducir (formato o conexión)."
TITULOS = ("Primera", "Segunda", "Tercera")


class FuenteQueSeAtasca:
    """A tiny HTTP server that answers every request for its one file (ranges too) with the
    head and the first bytes, then sends nothing more and keeps the connection open: a source
    that stalls without an error. `pedidos` holds (time, Range header) of each request."""

    PRIMEROS = 8 * 1024

    def __init__(self, archivo):
        with open(archivo, "rb") as f:
            datos = f.read()
        fuente = self
        self.pedidos = []
        self.soltar = threading.Event()

        class Manejador(http.server.BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def do_GET(self):
                rango = self.headers.get("Range")
                fuente.pedidos.append((time.time(), rango))
                m = re.match(r"bytes=(\d+)-", rango or "")
                desde = int(m.group(1)) if m else 0
                self.send_response(206 if m else 200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Accept-Ranges", "bytes")
                self.send_header("Content-Length", str(len(datos) - desde))
                if m:
                    self.send_header("Content-Range", f"bytes {desde}-{len(datos) - 1}/{len(datos)}")
                self.end_headers()
                self.wfile.write(datos[desde:desde + FuenteQueSeAtasca.PRIMEROS])
                self.wfile.flush()
                fuente.soltar.wait(120)

        self.servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
        self.servidor.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.servidor.server_address[1]}/lenta.mp3"
        threading.Thread(target=self.servidor.serve_forever, daemon=True).start()

    def cerrar(self):
        self.soltar.set()
        self.servidor.shutdown()
        self.servidor.server_close()


class Reproductor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.musica = cls.hogar.carpeta("Música de prueba")
        for n, (titulo, hz) in enumerate(zip(TITULOS, (440, 550, 660)), 1):
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={hz}:duration=2.5", "-c:a", "libmp3lame",
                         "-metadata", f"title={titulo}", "-metadata", "artist=Banco",
                         os.path.join(cls.musica, f"{n} {titulo} #á.mp3"))
        with open(os.path.join(cls.musica, "Rota.mp3"), "wb") as f:
            f.write(os.urandom(64 * 1024))
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar, arnes.PROGRAMA_PAGINAS))

    # ---- helpers ----
    def abrir(self, aleatorio=False, repetir="no"):
        """Seeds the settings and loads the player's test page; answers {titulo: id}."""
        s = self.sesion
        ajustes = s.invocar("ajustes_leer")["value"]
        ajustes.update(carpetas=[self.musica], fuente="local", aleatorio=aleatorio, repetir=repetir,
                       volumen=0.8, silenciado=False, fundidoSeg=0)
        self.assertTrue(s.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
        s.ejecutar("localStorage.removeItem('ruk-eq')")
        s.ir("/pruebas-e2e/reproductor.html?azar=7")
        s.esperar_script("return !!(window.__banco && (window.__banco.listo || window.__banco.error))",
                         30, que="el banco del reproductor")
        self.assertIsNone(s.ejecutar("return window.__banco.error"))
        pistas = s.ejecutar("return window.__banco.pistas")
        return {p["titulo"]: p["id"] for p in pistas}

    def estado(self):
        return self.sesion.ejecutar("return window.__banco.estado()")

    def hacer(self, op, arg=None):
        return self.sesion.ejecutar("return window.__banco.hacer(arguments[0], arguments[1])", op, arg)

    def registro(self):
        return self.sesion.ejecutar("return window.__banco.registro")

    def esperar_estado(self, condicion, que, limite=20):
        ultimo = {}

        def mirar():
            ultimo["e"] = self.estado()
            return condicion(ultimo["e"])
        try:
            arnes.esperar(mirar, limite, 0.05, que)
        except AssertionError:
            raise AssertionError(f"{que}: último estado {ultimo.get('e')}") from None
        return ultimo["e"]

    def esperar_sonando(self, pista_id, que, limite=20):
        return self.esperar_estado(
            lambda e: e["actual"] == pista_id and e["sonando"] and e["tiempo"] > 0.2 and not e["preparando"], que,
            limite)

    def encolar_todas(self, ids):
        for titulo in TITULOS:
            self.assertTrue(self.hacer("encolar", ids[titulo]))

    # ---- tests ----
    def test_en_orden_con_saltos_y_fin_de_cola(self):
        ids = self.abrir()
        self.assertEqual(sorted(ids), sorted([*TITULOS, "Rota"]))
        p, s, t = (ids[x] for x in TITULOS)
        self.encolar_todas(ids)
        self.hacer("irA", 0)
        e = self.esperar_sonando(p, "la primera suena")
        self.assertAlmostEqual(e["duracion"], 2.5, delta=0.2)
        t0 = e["tiempo"]
        e = self.esperar_estado(lambda e: e["actual"] == p and e["tiempo"] > t0 + 0.3, "el tiempo avanza")
        # the end of the track moves to the next one
        self.esperar_sonando(s, "al terminar suena la segunda")
        self.hacer("siguiente")
        self.esperar_sonando(t, "siguiente salta a la tercera")
        self.hacer("anterior")
        self.esperar_sonando(s, "anterior vuelve a la segunda")
        # the second plays out, then the third; the queue stops after its last track
        self.esperar_sonando(t, "la tercera sigue a la segunda")
        e = self.esperar_estado(lambda e: not e["sonando"] and e["tiempo"] > 2, "la cola se detiene al final")
        self.assertEqual((e["indice"], e["actual"], e["error"]), (2, t, None))
        r = self.registro()
        self.assertEqual(r["iniciadas"], [p, s, t, s, t])
        self.assertEqual(len({c["solicitud"] for c in r["cobros"]}), 5)
        self.assertEqual(self.estado()["cola"], [p, s, t])

    def test_aleatorio_salta_a_otra_y_no_se_detiene(self):
        ids = self.abrir(aleatorio=True)
        self.encolar_todas(ids)
        self.hacer("irA", 2)
        self.esperar_sonando(ids["Tercera"], "suena la tercera")
        previo = 2
        for vez in range(4):
            self.hacer("siguiente")
            e = self.esperar_estado(lambda e, p=previo: e["indice"] != p and e["sonando"] and not e["preparando"],
                                    f"siguiente aleatorio {vez}")
            previo = e["indice"]
        # the end of a track does not stop a shuffled queue, wherever it is
        antes = len(self.registro()["iniciadas"])
        arnes.esperar(lambda: len(self.registro()["iniciadas"]) == antes + 1, 10, 0.1, "sigue al terminar")
        self.assertNotEqual(self.estado()["indice"], previo)

    def test_repetir_una_vuelve_a_empezar_con_otra_solicitud(self):
        ids = self.abrir(repetir="una")
        self.encolar_todas(ids)
        self.hacer("irA", 1)
        s = ids["Segunda"]
        self.esperar_sonando(s, "suena la segunda")
        arnes.esperar(lambda: len(self.registro()["iniciadas"]) == 2, 10, 0.1, "la segunda otra vez")
        e = self.esperar_sonando(s, "vuelve a sonar")
        self.assertEqual(e["indice"], 1)
        cobros = self.registro()["cobros"]
        self.assertEqual([c["id"] for c in cobros], [s, s])
        self.assertNotEqual(cobros[0]["solicitud"], cobros[1]["solicitud"])

    def test_pista_ilegible_da_error_y_la_cola_sigue(self):
        ids = self.abrir()
        rota, p = ids["Rota"], ids["Primera"]
        self.assertTrue(self.hacer("tocar", rota))
        e = self.esperar_estado(lambda e: e["error"] and not e["preparando"], "el error de la pista rota")
        self.assertEqual(e["error"], ERROR_PISTA)
        self.assertFalse(e["sonando"])
        self.assertTrue(self.hacer("encolar", p))
        self.hacer("siguiente")
        e = self.esperar_sonando(p, "la siguiente suena")
        self.assertIsNone(e["error"])
        self.assertEqual(e["cola"], [rota, p])

    def test_reintento_con_la_misma_solicitud(self):
        ids = self.abrir()
        s = ids["Segunda"]
        ruta = os.path.join(self.musica, "2 Segunda #á.mp3")
        apartada = os.path.join(self.hogar.raiz, "apartada.mp3")
        shutil.move(ruta, apartada)
        try:
            self.assertTrue(self.hacer("tocar", s))
            e = self.esperar_estado(lambda e: e["error"] and not e["preparando"], "el error del archivo que falta")
            self.assertEqual(e["error"], ERROR_PISTA)
        finally:
            shutil.move(apartada, ruta)
        self.hacer("alternar")
        e = self.esperar_sonando(s, "el reintento suena")
        self.assertIsNone(e["error"])
        r = self.registro()
        # the charge had succeeded: the retry does not run it again
        self.assertEqual([c["id"] for c in r["cobros"]], [s])
        self.assertEqual(r["iniciadas"], [s])

    def test_fuente_que_se_atasca_se_reintenta_una_vez_y_pasa_a_la_siguiente(self):
        ids = self.abrir()
        lenta = FuenteQueSeAtasca(os.path.join(self.musica, "1 Primera #á.mp3"))
        self.addCleanup(lenta.cerrar)
        self.sesion.ejecutar("window.__banco.directa('lenta', arguments[0])", lenta.url)
        s = ids["Segunda"]
        self.assertTrue(self.hacer("encolar", "lenta"))
        self.assertTrue(self.hacer("encolar", s))
        self.hacer("irA", 0)
        # stuck on its first bytes, loaded once more, stuck again: the track's error and the next
        e = self.esperar_sonando(s, "la siguiente suena tras el atasco", limite=60)
        self.assertEqual(e["cola"], ["lenta", s])
        r = self.registro()
        self.assertIn(ERROR_PISTA, r["errores"])
        # the retry kept the request: the start was charged once
        self.assertEqual([c["id"] for c in r["cobros"]], ["lenta", s])
        contadores = self.sesion.ejecutar("return window.__rkReproductor.contadores()")
        self.assertEqual((contadores["atascos"], contadores["reintentos"], contadores["saltos"]), (2, 1, 1))
        # the source was asked again after the first stall, not only by the element's own probes
        primero = lenta.pedidos[0][0]
        self.assertTrue(any(t - primero > 5 for t, _ in lenta.pedidos), lenta.pedidos)
        self.assertNotIn("The operation was aborted.", r["errores"])

    def test_ecualizador_cambia_la_ganancia_del_filtro(self):
        ids = self.abrir()
        self.hacer("tocar", ids["Primera"])
        self.esperar_sonando(ids["Primera"], "suena la primera")
        cadenas = self.sesion.esperar_script(
            "const c = window.__banco.cadenas(); return c.length && c[0].estado === 'running' ? c : null",
            que="el grafo de audio")
        self.assertEqual(len(cadenas), 1)
        self.assertEqual(cadenas[0]["bajos"], 0)
        graves = self.sesion.buscar('input[aria-label="Graves"]')
        self.sesion.teclas(graves, "\ue014\ue014\ue014")  # three times →
        self.sesion.esperar_script(
            "return Math.abs(window.__banco.cadenas()[0].bajos - 3) < 0.05", 5, que="graves a +3 dB")
        self.assertEqual(self.sesion.ejecutar("return localStorage.getItem('ruk-eq')"),
                         '{"bajos":3,"medios":0,"agudos":0,"normalizar":false}')


if __name__ == "__main__":
    unittest.main()
