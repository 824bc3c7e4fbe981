"""Paid play in the real program against the fake account server: a server track starts
only after one charge carrying the start's request id; a refused charge shows the server's
text and play/pause retries it with the same id; a coin key adds credits with its notice, and
one whose reply is lost is said as unconfirmed while the badge catches up; a star whose reply
is lost shows what the server has, also when the server came back after the page stopped
reading again; a start that failed after the song before ended is retried with its own request
id; a server advertisement holds a start back while it shows; the ordering QR shows in each
skin.
Everything a guest does here goes through the arrows and Enter."""
import json
import time
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER

pantalla = arnes.pantalla_compartida()

VISTA = arnes.guion_rockola("""
const qr = document.querySelector('.kv-qr-pedidos img');
const caja = qr && qr.getBoundingClientRect();
return {qr: qr && {ancho: qr.naturalWidth, alto: Math.round(caja.height), visible: caja.width > 0 && caja.bottom <= innerHeight}};
""")


class CobroEnLaRockola(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.addCleanup(self.falsa.cerrar)
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 40})
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)
        self.hogar.config_programa()
        self.rutas = {p["title"]: p["path"] for p in self.falsa.control("GET", "/catalogo")}

    def iniciar(self, **ajustes):
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, **{"volumen": 0.3, **ajustes}))
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        self.esperar(lambda v: v["elegida"] is not None, "la lista de la rockola", 90)
        self.sesion.ejecutar(arnes.OBSERVAR_AVISOS)
        arnes.ventana_tamano(pantalla, self.sesion, 1280, 820)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def tocar_elegida(self):
        """Plays the chosen row as a cabinet does: Enter, → to "Sí, reproducir", Enter."""
        titulo = self.vista()["elegida"]
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] == "Reproducir canción" and v["foco"] == "Cancelar", "la confirmación")
        self.sesion.pulsar(DERECHA)
        self.esperar(lambda v: (v["foco"] or "").startswith("Sí, "), "el foco en «Sí, reproducir»")
        self.sesion.pulsar(ENTER)
        self.esperar(lambda v: v["dialogo"] is None, "la confirmación cerrada")
        return titulo

    def sonando(self, titulo, limite=40):
        return self.esperar(lambda v: v["pie"] == titulo and not v["pausado"] and v["tiempo"] > 0.3,
                            f"«{titulo}» sonando", limite)

    def cobros(self):
        return [(r["n"], json.loads(r["cuerpo"])) for r in self.falsa.registro("/api/cantarel/credito")
                if r["metodo"] == "POST"]

    def test_sin_servidor_al_arrancar_el_saldo_no_se_da_por_cero(self):
        """The server failing from the start: the jukebox shows, and the account's balance is
        unknown: the badge says so instead of showing 0."""
        self.falsa.regla(ruta="/api/", estado=503, cuerpo='{"error":"Servicio en mantenimiento"}', veces=0)
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa))
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 90, "la rockola sin servidor")
        self.addCleanup(self.sesion.cerrar)
        v = self.esperar(lambda v: v["saldo"] is not None, "el saldo en la insignia", 90)
        time.sleep(2)
        self.assertEqual(self.vista()["saldo"], "— créditos", v)

    def test_cobro_rechazado_moneda_y_reintento_con_la_misma_solicitud(self):
        self.falsa.sembrar(cuentas=[{"usuario": "bar", "creditos": 0}])
        self.iniciar(teclado={"asignaciones": {"monedero1": "Digit1"}})
        titulo = self.tocar_elegida()
        v = self.esperar(lambda v: any("Saldo insuficiente." in a for a in v["avisos"]), "el texto del servidor")
        # It names the song that did not start.
        self.assertTrue(any(a.strip() == f"No se reprodujo «{titulo}» Saldo insuficiente." for a in v["avisos"]),
                        v["avisos"])
        v = self.vista()
        self.assertTrue(v["pausado"])
        self.assertEqual(v["tiempo"], 0)
        [(_, primero)] = self.cobros()
        self.assertEqual(list(primero), ["solicitud", "t", "token"])
        self.assertEqual(primero["t"], self.rutas[titulo])

        # A coin of channel 1: the server's credits and the new balance.
        arnes.tecla_x(pantalla, "1")
        # The notice and the balance are drawn by separate renders: wait for both.
        v = self.esperar(lambda v: "Monedero 1: +4 créditos · Saldo 4" in v["avisos"] and v["saldo"] != "0 créditos",
                         "el aviso del monedero y el saldo nuevo")
        self.assertEqual(v["saldo"], "4 créditos")
        [entrada] = [json.loads(r["cuerpo"]) for r in self.falsa.registro("/api/cantarel/entrada")]
        self.assertEqual({k: entrada[k] for k in ("canal", "unidades")}, {"canal": 1, "unidades": 1})

        # Play/pause retries the same start: the same request id, and now it plays.
        self.sesion.pulsar(" ")
        self.sonando(titulo)
        cobros = self.cobros()
        self.assertEqual([c["solicitud"] for _, c in cobros], [primero["solicitud"]] * 2)
        self.esperar(lambda v: v["saldo"] == "3 créditos", "el saldo tras el cobro")
        # The address is checked (HEAD) before the charge; the media itself only after it.
        medios = [r["n"] for r in self.falsa.registro("/player/media") if r["metodo"] == "GET"]
        self.assertTrue(medios and min(medios) > cobros[-1][0], "el medio se pidió antes del cobro")
        self.sesion.guardar_vista("cobro-saldo.png")

    def test_moneda_sin_respuesta_no_se_da_por_perdida_y_el_saldo_la_alcanza(self):
        """The server counts the coin and drops the connection before every reply (the retries
        carry the coin's request id, so it counts once): the guest reads that the coin is kept and
        will count when the server answers, never that it did not count, and the badge reaches the
        server's balance (no status poll here: only the page's own reading)."""
        self.iniciar(teclado={"asignaciones": {"monedero1": "Digit1"}}, escucharPanel=False)
        self.esperar(lambda v: v["saldo"] == "100 créditos", "el saldo de la cuenta")
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_soltar=True, veces=0)
        arnes.tecla_x(pantalla, "1")
        v = self.esperar(lambda v: v["saldo"] == "104 créditos", "el saldo del servidor")
        self.assertIn("Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme.", v["avisos"])
        self.assertFalse(any("no se registró" in a for a in v["avisos"]), v["avisos"])
        entradas = self.falsa.registro("/api/cantarel/entrada")
        self.assertEqual(len({json.loads(r["cuerpo"])["solicitud"] for r in entradas}), 1)
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)

    def test_una_estrella_sin_respuesta_muestra_lo_que_tiene_el_servidor(self):
        """The server marks the favourite and drops the connection before its reply: the star
        shows what the server has once the favourites are read again."""
        self.iniciar(skin="brindex")
        estrella = "document.querySelector('.kv-fila-elegida .kv-estrella')"
        self.assertEqual(self.sesion.ejecutar(f"return {estrella}.getAttribute('aria-pressed')"), "false")
        self.falsa.regla(ruta="/api/cantarel/favorito", aplicar_y_soltar=True)
        titulo = self.vista()["elegida"]
        self.sesion.ejecutar(f"{estrella}.click()")
        arnes.esperar(lambda: self.sesion.ejecutar(f"return {estrella}.getAttribute('aria-pressed')") == "true",
                      30, 0.2, "la estrella marcada como en el servidor")
        self.assertEqual(self.falsa.cuenta()["favoritos"], [self.rutas[titulo]])
        self.assertEqual(len(self.falsa.registro("/api/cantarel/favorito")), 1)

    def test_una_estrella_sin_respuesta_se_pone_al_dia_cuando_vuelve_el_servidor(self):
        """The server marks the favourite and drops the connection before its reply, then is
        away (catalogue and status answer 500) for longer than the page reads the favourites
        again: once it answers again, the next status read brings the star up to date."""
        self.iniciar(skin="brindex")
        estrella = "document.querySelector('.kv-fila-elegida .kv-estrella')"
        lecturas = len(self.falsa.registro("/api/cantarel/catalogo"))
        self.falsa.regla(ruta="/api/cantarel/favorito", aplicar_y_soltar=True)
        for ruta in ("/api/cantarel/catalogo", "/api/cantarel/estado"):
            self.falsa.regla(ruta=ruta, estado=500, cuerpo='{"error": "Servidor en mantenimiento."}', veces=0)
        self.sesion.ejecutar(f"{estrella}.click()")
        # The page's re-reads of the favourites, about 40 s, all refused: it gives up.
        arnes.esperar(lambda: len(self.falsa.registro("/api/cantarel/catalogo")) >= lecturas + 5, 90, 0.5,
                      "las relecturas de los favoritos")
        time.sleep(3)
        self.assertEqual(len(self.falsa.registro("/api/cantarel/catalogo")), lecturas + 5)
        self.assertEqual(self.sesion.ejecutar(f"return {estrella}.getAttribute('aria-pressed')"), "false")

        self.falsa.control("DELETE", "/reglas")
        arnes.esperar(lambda: self.sesion.ejecutar(f"return {estrella}.getAttribute('aria-pressed')") == "true",
                      40, 0.5, "la estrella al día tras la siguiente lectura del estado")
        self.assertEqual(len(self.falsa.registro("/api/cantarel/catalogo")), lecturas + 6)

    def test_tras_el_fin_de_una_cancion_el_reintento_conserva_la_solicitud(self):
        """A song plays to its end; the guest picks another and its charge fails: the server
        charged it and every reply was lost, or it answered 500. Play/pause, or picking the song
        again, retries that start with its own request id: it is charged once."""
        self.falsa.sembrar(catalogo={"n": 6, "videos": 0, "segundos": 3})
        self.iniciar()
        fallas = {
            "cobrado sin respuesta": {"aplicar_y_soltar": True, "veces": 0},
            "500": {"estado": 500, "cuerpo": '{"error": "Falla del servidor."}'},
        }
        reintentos = {"pausa": lambda: self.sesion.pulsar(" "), "elegirla otra vez": self.tocar_elegida}
        titulo = self.tocar_elegida()
        for falla, regla in fallas.items():
            for reintento, reintentar in reintentos.items():
                with self.subTest(falla=falla, reintento=reintento):
                    # The song before plays to its end; nothing follows it in the queue.
                    self.esperar(lambda v, t=titulo: v["pie"] == t and v["pausado"] and v["tiempo"] > 2.5,
                                 f"«{titulo}» hasta su fin", 30)
                    fila = self.vista()["seleccion"]
                    self.sesion.pulsar(ABAJO)
                    self.esperar(lambda v, f=fila: v["seleccion"] == f + 1, "la fila siguiente")
                    antes = self.falsa.cuenta()["creditos"]
                    cobros = len(self.cobros())
                    self.falsa.regla(ruta="/api/cantarel/credito", **regla)
                    titulo = self.tocar_elegida()
                    v = self.esperar(lambda v, t=titulo: any(f"No se reprodujo «{t}»" in a for a in v["avisos"]),
                                     "el arranque que no se cobró", 45)
                    # a charge that may have been taken is said as unknown, not as failed
                    if regla.get("aplicar_y_soltar"):
                        self.assertTrue(any("El servidor no confirmó la operación" in a for a in v["avisos"]),
                                        v["avisos"])
                    self.falsa.control("DELETE", "/reglas")
                    reintentar()
                    self.sonando(titulo)
                    solicitudes = {c["solicitud"] for _, c in self.cobros()[cobros:]}
                    self.assertEqual(len(solicitudes), 1, solicitudes)
                    self.assertEqual(self.falsa.cuenta()["creditos"], antes - 1)

    def test_un_anuncio_del_servidor_retiene_el_arranque(self):
        mudo = arnes.ServidorMudo()
        self.addCleanup(mudo.cerrar)
        self.falsa.sembrar(anuncios={"cada": 2, "anuncios": [
            {"url": "http://127.0.0.1:1/fuera.png", "duracion": 1, "titulo": "Sin https"},
            {"url": f"https://127.0.0.1:{mudo.puerto}/promo.png", "duracion": 4, "titulo": "Promo de la casa"}]})
        self.iniciar()
        # The first and second starts have no advertisement; the third waits for it.
        for n in range(3):
            if n:
                self.sesion.pulsar(ABAJO)
                self.esperar(lambda v, n=n: v["seleccion"] == n, "la fila siguiente")
            titulo = self.tocar_elegida()
            if n < 2:
                self.sonando(titulo)
                self.assertIsNone(self.vista()["anuncio"])
        v = self.esperar(lambda v: v["anuncio"] == "Promo de la casa", "el anuncio en pantalla")
        self.assertEqual(len(self.cobros()), 2)  # the slot comes before the charge
        self.sesion.guardar_vista("cobro-anuncio.png")
        v = self.sonando(titulo, 60)
        self.assertIsNone(v["anuncio"])
        self.assertEqual(len(self.cobros()), 3)

    def test_el_codigo_de_pedidos_en_cada_skin(self):
        self.iniciar()
        for skin in ("sotaval", "brindex", "quelmar"):
            with self.subTest(skin=skin):
                if self.vista()["skin"] != skin:
                    arnes.skin_elegir(self.sesion, skin)
                v = self.esperar(lambda v: v["skin"] == skin and v["qr"], f"el código en {skin}")
                self.assertEqual(v["qr"]["ancho"], 360)
                self.assertTrue(v["qr"]["visible"])
                self.assertGreaterEqual(v["qr"]["alto"], 44)
                self.sesion.guardar_vista(f"pedidos-{skin}-1280x820.png")


if __name__ == "__main__":
    unittest.main()
