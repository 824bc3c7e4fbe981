"""Guests' requests and ambient music in the real program against the fake account server: a
request filed on the server plays at the next poll without a charge and is reported
"sonando", then "tocada" when the guest skips it for the next request; a paid request is charged
once across a kill of the program, also when it struck during its charge (it plays after the
restart) or when the list of requests played here was lost (the operator is told), and when its
charge failed after the song before ended and play/pause retries it; with ambient music
and the kiosk flag set by the account's remote configuration, an idle jukebox starts a song
of the configured genre by itself after about 12 s and nothing else changes for the guest."""
import glob
import json
import os
import shutil
import time
import unittest
import urllib.parse

import arnes

pantalla = arnes.pantalla_compartida()

UUID_V4 = r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"

# The player's current entry and the media element, as the guest hears them.
SONANDO = arnes.guion_rockola("""
const p = e && e.actual;
return {actual: p && {id: p.id, titulo: p.titulo, ruta: p.ruta, pedidoId: p.pedidoId ?? null,
                      sinCobro: p.sinCobro ?? null, origen: p.origen},
        cola: e ? e.cola.map((q) => q.id) : [], error: e ? e.error : null, preparando: e ? e.preparando : false,
        lista: !!kv.querySelector('.kv-fila-elegida')};
""")


class PedidosYAmbiente(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 60})
        self.catalogo = self.falsa.control("GET", "/catalogo")
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.config = self.hogar.config_programa()

    def iniciar(self):
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, volumen=0.3))
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        self.esperar(lambda v: v["lista"], "la lista de la rockola", 90)

    def vista(self):
        return self.sesion.ejecutar(SONANDO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def suena(self, condicion, que, limite=40):
        """Waits until the current entry matches, its start is over and the media element
        really plays it."""
        return self.esperar(lambda v: v["actual"] and condicion(v["actual"]) and not v["pausado"]
                            and not v["preparando"]
                            and v["tiempo"] > 0.3 and v["error"] is None, que, limite)

    def informes(self, pedido):
        pedidos = self.falsa.control("GET", "/estado")["pedidos"]
        return [i["estado"] for p in pedidos if p["id"] == pedido["id"] for i in p["informes"]]

    def ajustes_guardados(self):
        with open(os.path.join(self.config, "ajustes.json")) as f:
            return json.load(f)

    def test_pedido_suena_sin_cobro_y_se_informa_al_saltarlo(self):
        self.iniciar()
        self.esperar(lambda v: v["actual"] is None, "la rockola callada")
        primero = self.falsa.control("POST", "/pedidos", {"indice": 2, "sin_cobro": True})
        segundo = self.falsa.control("POST", "/pedidos", {"indice": 5, "sin_cobro": True})
        consultas_antes = len(self.falsa.registro("/api/cantarel/cola"))

        v = self.suena(lambda a: a["pedidoId"] == primero["id"], "el primer pedido sonando")
        self.assertEqual(v["actual"]["titulo"], self.catalogo[1]["title"])
        self.assertEqual(v["actual"]["ruta"], primero["ruta"])
        # The second request waits behind it in the queue.
        self.assertEqual(len(v["cola"]), 2)
        self.assertTrue(v["cola"][1].endswith(f"#{segundo['id']}"), v["cola"])
        arnes.esperar(lambda: self.informes(primero) == ["sonando"], 10, 0.2, "el informe «sonando»")

        # Taken by the first poll after it was filed: its report came before any second poll.
        registro = self.falsa.registro("/api/cantarel/")
        consultas = [e for e in registro if e["ruta"] == "/api/cantarel/cola"][consultas_antes:]
        informe = next(e for e in registro if e["ruta"] == f"/api/cantarel/cola/{primero['id']}/estado")
        self.assertEqual(informe["json"], {"estado": "sonando", "token": "token-bar"})
        self.assertTrue(consultas and consultas[0]["t"] <= informe["t"])
        self.assertTrue(len(consultas) < 2 or informe["t"] <= consultas[1]["t"], (consultas, informe))
        self.assertEqual(self.falsa.registro("/api/cantarel/credito"), [])

        # The guest skips it: the first is over, the second sounds.
        self.sesion.pulsar("n")
        self.suena(lambda a: a["pedidoId"] == segundo["id"], "el segundo pedido sonando")
        arnes.esperar(lambda: self.informes(primero) == ["sonando", "tocada"]
                      and self.informes(segundo) == ["sonando"], 10, 0.2, "los informes del salto")
        self.assertEqual(self.falsa.registro("/api/cantarel/credito"), [])

    def test_pedido_pagado_que_no_arranco_tras_otra_cancion_se_reintenta_con_su_solicitud(self):
        """A free request plays to its end; a paid one comes next and its charge fails (the
        server charged it and every reply was lost, or it answered 500). Play/pause retries it
        with the request's own id, a version-4 UUID like every request id: charged once."""
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 3})
        self.iniciar()
        fallas = {
            "cobrado sin respuesta": {"aplicar_y_soltar": True, "veces": 0},
            "500": {"estado": 500, "cuerpo": '{"error": "Falla del servidor."}'},
        }
        for falla, regla in fallas.items():
            with self.subTest(falla=falla):
                gratis = self.falsa.control("POST", "/pedidos", {"indice": 1, "sin_cobro": True})
                self.suena(lambda a, g=gratis: a["pedidoId"] == g["id"], "el pedido sin cobro sonando")
                self.esperar(lambda v, g=gratis: v["actual"] and v["actual"]["pedidoId"] == g["id"] and v["pausado"]
                             and v["tiempo"] > 2.5, "el pedido sin cobro hasta su fin")
                antes = self.falsa.cuenta()["creditos"]
                cobros = len(self.cobros())
                self.falsa.regla(ruta="/api/cantarel/credito", **regla)
                pagado = self.falsa.control("POST", "/pedidos", {"indice": 2, "sin_cobro": False})
                self.esperar(lambda v, p=pagado: v["actual"] and v["actual"]["pedidoId"] == p["id"] and v["error"]
                             and not v["preparando"], "el pedido pagado sin arrancar", 45)
                self.falsa.control("DELETE", "/reglas")
                self.sesion.pulsar(" ")
                self.suena(lambda a, p=pagado: a["pedidoId"] == p["id"], "el pedido pagado sonando")
                solicitudes = {c["solicitud"] for c in self.cobros()[cobros:]}
                self.assertEqual(len(solicitudes), 1, solicitudes)
                self.assertRegex(solicitudes.pop(), UUID_V4)
                self.assertEqual(self.falsa.cuenta()["creditos"], antes - 1)

    def test_pedido_cobrado_no_vuelve_a_sonar_tras_reiniciar(self):
        """The server refuses every report, so the request stays pending there; after a
        restart the jukebox neither plays nor charges it again, and reports its end."""
        self.falsa.regla(ruta="/api/cantarel/cola/", estado=500, cuerpo="{}", veces=0)
        self.iniciar()
        pedido = self.falsa.control("POST", "/pedidos", {"indice": 3, "sin_cobro": False})
        self.suena(lambda a: a["pedidoId"] == pedido["id"], "el pedido pagado sonando")
        arnes.esperar(lambda: len(self.falsa.registro("/api/cantarel/credito")) == 1, 10, 0.2, "su cobro")
        archivo = os.path.join(self.config, "pedidos.json")

        def anotados():
            # Noted on the blocking pool as its report goes out, a moment after the song starts.
            try:
                with open(archivo) as f:
                    return [(p["id"], p["estado"], p["informado"]) for p in json.load(f)] or None
            except (OSError, ValueError):
                return None
        self.assertEqual(arnes.esperar(anotados, 10, 0.1, "el pedido anotado"), [(pedido["id"], "sonando", False)])
        self.sesion.cerrar()

        self.falsa.control("DELETE", "/reglas")
        self.assertEqual([p["id"] for p in self.falsa.control("GET", "/estado")["pedidos"] if not p["informes"]],
                         [pedido["id"]], "still pending at the server")
        self.iniciar()
        arnes.esperar(lambda: self.informes(pedido) == ["tocada"], 20, 0.2, "su final, informado tras reiniciar")
        # Two more polls: it is not handed to the player again.
        consultas = len(self.falsa.registro("/api/cantarel/cola"))
        arnes.esperar(lambda: len(self.falsa.registro("/api/cantarel/cola")) >= consultas + 2, 30, 0.2, "dos consultas")
        self.assertIsNone(self.vista()["actual"])
        self.assertEqual(len(self.falsa.registro("/api/cantarel/credito")), 1)
        with open(archivo) as f:
            self.assertEqual(json.load(f), [])

    # ---- the program killed (kill -9) and started again ----

    def arrancar_programa(self):
        """The program as a desktop starts it, so a test may kill it; answers once the jukebox
        shows its list."""
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, volumen=0.3))
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)
        self.sesion = self.programa.sesion()
        self.esperar(lambda v: v["lista"], "la lista de la rockola", 90)

    def cobros(self):
        return [json.loads(r["cuerpo"]) for r in self.falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]

    def test_pedido_pagado_se_cobra_una_vez_aunque_se_pierda_la_lista(self):
        """A paid request playing, the program killed, pedidos.json damaged: the next run plays
        the request again (the server still hands it out), but its charge carries the same
        request id and the server counts it once; the operator is told on the first screen."""
        archivo = os.path.join(self.config, "pedidos.json")

        def escribir(datos):
            with open(archivo, "wb") as f:
                f.write(datos)

        danos = {
            "cortado": lambda datos: escribir(datos[:len(datos) // 2]),
            "basura": lambda datos: escribir(b"\x00\xffbasura"),
            "carpeta": lambda datos: (os.remove(archivo), os.mkdir(archivo)),
        }
        for dano, danar in danos.items():
            with self.subTest(dano=dano):
                self.falsa.reiniciar()
                self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 60})
                # Every report refused: the request stays pending at the server.
                self.falsa.regla(ruta="/api/cantarel/cola/", estado=500, cuerpo="{}", veces=0)
                for resto in glob.glob(archivo + "*"):
                    shutil.rmtree(resto) if os.path.isdir(resto) else os.remove(resto)
                try:
                    aviso = self.perder_la_lista(archivo, danar)
                finally:
                    self.programa.cerrar()
                self.assertIn("lista de pedidos de los clientes ya tocados", aviso)
                self.assertIn("no se cobrará otra vez", aviso)
                if dano == "carpeta":
                    self.assertIn("No se puede guardar", aviso)
                    self.assertTrue(os.path.isdir(archivo))
                else:
                    [copia] = glob.glob(archivo + ".danado-*")
                    self.assertIn(copia, aviso)

    def perder_la_lista(self, archivo, danar):
        """A paid request plays, the program is killed, `danar` spoils the list (given its
        bytes), and the next run plays the request again, charged once. Answers the first
        screen's notice."""
        self.arrancar_programa()
        pedido = self.falsa.control("POST", "/pedidos", {"indice": 3, "sin_cobro": False})
        self.suena(lambda a: a["pedidoId"] == pedido["id"], "el pedido pagado sonando")

        def leer():
            with open(archivo, "rb") as f:
                return f.read()
        arnes.esperar(lambda: os.path.isfile(archivo) and str(pedido["id"]).encode() in leer(), 15, 0.2,
                      "el pedido en la lista")
        self.programa.matar()
        danar(leer())

        self.arrancar_programa()
        self.suena(lambda a: a["pedidoId"] == pedido["id"], "el pedido otra vez, sin la lista", 60)
        cobros = self.cobros()
        self.assertGreaterEqual(len(cobros), 2)
        self.assertEqual(len({c["solicitud"] for c in cobros}), 1, cobros)
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)
        return self.sesion.esperar_script(
            "const e = document.querySelector('.kv-aviso-archivos-apartados'); return e && e.textContent", 15,
            "el aviso de la lista")

    def test_pedido_pagado_cortado_al_cobrarse_suena_tras_reiniciar(self):
        """The program killed while the charge of a paid request is in flight (the server took
        it): the next run plays the request, its charge retried with the same request id."""
        self.arrancar_programa()
        self.falsa.regla(ruta="/api/cantarel/credito", aplicar_y_tardar_ms=20000)
        pedido = self.falsa.control("POST", "/pedidos", {"indice": 4, "sin_cobro": False})
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 99, 30, 0.1, "el cobro tomado por el servidor")
        self.programa.matar()
        self.falsa.control("DELETE", "/reglas")

        self.arrancar_programa()
        v = self.suena(lambda a: a["pedidoId"] == pedido["id"], "el pedido pagado sonando tras reiniciar", 60)
        self.assertEqual(v["actual"]["ruta"], pedido["ruta"])
        cobros = self.cobros()
        self.assertEqual(len(cobros), 2)
        self.assertEqual(len({c["solicitud"] for c in cobros}), 1, cobros)
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)
        arnes.esperar(lambda: self.informes(pedido) == ["sonando"], 15, 0.2, "su informe «sonando»")

    def test_ambiente_y_quiosco_por_la_configuracion_remota(self):
        genero = self.catalogo[2]["genero"]
        self.falsa.sembrar(cuentas=[{"usuario": "bar", "configApp": {
            "version": 1, "ambiente": {"activo": True, "genero": genero}, "kiosco": True}}])
        self.iniciar()
        tam = self.sesion.ejecutar("return [window.outerWidth, window.outerHeight]")
        arnes.esperar(lambda: self.ajustes_guardados().get("ambienteActivo") is True, 30, 0.1,
                      "el ambiente encendido por la configuración remota")
        encendido = time.monotonic()
        guardados = self.ajustes_guardados()
        self.assertEqual((guardados["ambienteGenero"], guardados["kiosco"]), (genero, True))

        v = self.suena(lambda a: "#amb" in a["id"], "una canción de ambiente", 60)
        pasados = time.monotonic() - encendido
        self.assertGreaterEqual(pasados, 11, "el ambiente esperó unos 12 s de silencio")
        a = v["actual"]
        self.assertEqual((a["origen"], a["sinCobro"], a["pedidoId"]), ("servidor", True, None))
        self.assertIn(f"/{genero}/", urllib.parse.unquote(a["ruta"]))
        self.assertEqual(self.falsa.registro("/api/cantarel/credito"), [])
        # Nothing to pin on a desktop: the window and the jukebox stay as they were.
        self.assertEqual(self.sesion.ejecutar("return [window.outerWidth, window.outerHeight]"), tam)
        self.assertIsNone(self.sesion.ejecutar("return document.fullscreenElement"))


if __name__ == "__main__":
    unittest.main()
