"""A coin while no page can count it. At start, the coin acceptor's key pressed on the real X
keyboard as soon as the window shows, before the page reads its keys, and again on the loading
screen while the catalogue comes: the loading screen says each is kept, and each counts once
when the jukebox is up, with its notice and the balance; with no account the login screen says so, and the key is text again in its fields.
And while the page is lost: the page's web process is killed (kill -9) and the coin
acceptor's key reaches the window while the page is gone or loading again. The window keeps
it, with a request id made when it arrived, and the page that comes back counts it once: one
request per coin reaches the account server, the balance follows and the coin's notice shows.
A page lost again while that coin's request is on its way neither drops it nor counts it twice:
the next page sends it again with the same id. With no account, the login screen says the coin
could not count, and the coin key is text again in its fields.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the web process it drove."""
import re
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ENTRAR = """const e = document.querySelector('#pantalla-entrar');
if (!e) return null;
const u = e.querySelector('input[name=usuario]');
// A coin's notice over the login screen.
const t = document.querySelector('.aviso-moneda-encargado');
return {usuario: u.value, foco: document.activeElement === u, aviso: t && t.textContent.trim()};"""

UUID4 = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")
GUARDADA = "señal del monedero 1 guardada hasta que la rockola la cuente"
CARGA = """const c = document.querySelector('.carga-inicio .carga-fase');
if (!c || document.querySelector('#pantalla-cantarel')) return null;
const g = document.querySelector('.carga-inicio .monedas-guardadas');
const r = g && g.getBoundingClientRect();
return {fase: c.textContent, guardadas: g && g.textContent.trim(), letra: g && parseFloat(getComputedStyle(g).fontSize),
        entera: !!r && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth};"""


class MonederoConLaPaginaPerdida(arnes.PruebaMonedero):
    """Coin acceptor 1 on C."""

    pantalla = pantalla

    def arrancar(self, **ajustes):
        self.vincular(**{"teclado": {"asignaciones": {"monedero1": "KeyC"}}, **ajustes})
        return super().arrancar()

    def esperar_aviso(self, texto, que):
        """Waits for the jukebox's passing notice with this text (it shows some seconds)."""
        return self.esperar(lambda e: e["aviso"] == texto, que)

    def moneda(self):
        """The coin acceptor's pulse: the key C on the X keyboard, to the focused window."""
        pantalla.x("xdotool", "key", "c")

    def guardadas(self):
        return self.programa.log().count(GUARDADA)

    def test_la_moneda_con_la_pagina_perdida_cuenta_una_vez_cuando_vuelve(self):
        # Each coin's reply comes a moment late, so its notice shows after the page is read again.
        self.falsa.regla(ruta="/api/cantarel/entrada", retraso_ms=3000, veces=0)
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        # The first loss reloads at once, so the first coin comes while the page loads; the
        # next losses wait 5 and 10 s, and those coins come while there is no page at all.
        for n, retraso in enumerate((0.2, 1, 2.5), start=1):
            with self.subTest(retraso=retraso):
                self.programa.matar_paginas()
                time.sleep(retraso)
                self.moneda()
                saldo = 100 + 4 * n
                self.esperar_aviso(f"Monedero 1: +4 créditos · Saldo {saldo}", "el aviso de la moneda")
                self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", "el saldo nuevo")
                self.assertEqual(self.guardadas(), n)
                entradas = self.entradas()
                self.assertEqual(len(entradas), n, entradas)
                self.assertEqual(len({e["solicitud"] for e in entradas}), n, entradas)
                self.assertRegex(entradas[-1]["solicitud"], UUID4)
                self.assertEqual({k: entradas[-1][k] for k in ("canal", "unidades")}, {"canal": 1, "unidades": 1})
                self.assertEqual(self.falsa.cuenta()["creditos"], saldo)

    def test_la_moneda_de_la_carga_cuenta_una_vez_con_la_rockola(self):
        # The catalogue comes late, so the loading screen stays while a session attaches and
        # reads it, and each coin's reply a moment late, so each notice shows before the next.
        self.falsa.regla(ruta="/api/cantarel/catalogo", retraso_ms=15000)
        self.falsa.regla(ruta="/api/cantarel/entrada", retraso_ms=3000, veces=0)
        self.arrancar()
        # The first coin as soon as the window shows, before the page reads its keys (it takes
        # about a second here), so the window keeps it; the second on the loading screen, where
        # the page reads it and hands it to the window, as nothing on that screen counts coins.
        arnes.ventana_x(pantalla)
        self.moneda()
        self.esperar(lambda c: c["fase"] == "Conectando con tu catálogo", "la pantalla de carga", CARGA)
        # The guest reads on the loading screen that each coin is kept, whoever caught it.
        uno = self.esperar(lambda c: c["guardadas"] is not None, "la moneda guardada en la carga", CARGA)
        self.assertEqual(uno["guardadas"], "Moneda guardada: se contará en cuanto la rockola esté lista.")
        self.moneda()
        dos = self.esperar(lambda c: c["guardadas"] != uno["guardadas"], "las dos monedas guardadas", CARGA)
        self.assertEqual(dos["guardadas"], "2 monedas guardadas: se contarán en cuanto la rockola esté lista.")
        self.assertTrue(dos["entera"], dos)
        self.assertGreaterEqual(dos["letra"], 16)
        for saldo in (104, 108):
            self.esperar_aviso(f"Monedero 1: +4 créditos · Saldo {saldo}", f"el aviso de la moneda, saldo {saldo}")
        self.esperar(lambda e: e["saldo"] == "108 créditos", "el saldo nuevo")
        self.assertEqual(self.guardadas(), 2)
        entradas = self.entradas()
        self.assertEqual(len(entradas), 2, entradas)
        self.assertEqual(len({e["solicitud"] for e in entradas}), 2, entradas)
        for e in entradas:
            self.assertRegex(e["solicitud"], UUID4)
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)

    def test_otra_perdida_mientras_se_cuenta_no_la_pierde_ni_la_cuenta_dos_veces(self):
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        # The server counts the coin at once and answers 8 s later; the coin sent again is
        # answered a moment late, so its notice shows after the page is read again.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=8000)
        self.falsa.regla(ruta="/api/cantarel/entrada", retraso_ms=3000, veces=0)
        self.programa.matar_paginas()
        time.sleep(0.5)
        self.moneda()
        [primera] = arnes.esperar(self.entradas, 90, que="la moneda en el servidor")
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)
        # The page is lost again before the reply: the coin is still the window's.
        self.programa.matar_paginas()
        self.esperar_aviso("Monedero 1: +4 créditos · Saldo 104", "el aviso de la moneda en la página de vuelta")
        self.esperar(lambda e: e["saldo"] == "104 créditos", "el saldo nuevo")
        entradas = self.entradas()
        self.assertEqual([e["solicitud"] for e in entradas], [primera["solicitud"]] * 2)
        self.assertEqual(self.guardadas(), 1)
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)

    def test_ninguna_moneda_se_pierde_en_el_instante_en_que_muere_la_pagina(self):
        # Pulses closer than the window hears of the loss (about 100 ms here); an interval
        # shorter than them, so each is a coin.
        self.arrancar(teclado={"asignaciones": {"monedero1": "KeyC"}, "intervaloMonedero": 10})
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        muerte = self.programa.matar_paginas(esperar_idas=False)
        for despues in (0, 0.02, 0.05, 0.1, 0.2):
            time.sleep(max(0.0, muerte + despues - time.monotonic()))
            self.moneda()
        self.esperar(lambda e: e["saldo"] == "120 créditos", "las cinco monedas contadas", limite=90)
        entradas = self.entradas()
        self.assertEqual(len({e["solicitud"] for e in entradas}), 5, entradas)
        self.assertEqual(self.guardadas(), 5)
        self.assertEqual(self.falsa.cuenta()["creditos"], 120)

    def test_un_rebote_es_una_moneda_aunque_la_pagina_se_pierda_en_medio(self):
        # An acceptor whose pulses bounce: two within a second are one coin, whoever reads them.
        # The interval leaves room for a loaded machine, which spaces this test's keys further.
        self.arrancar(teclado={"asignaciones": {"monedero1": "KeyC"}, "intervaloMonedero": 1000})
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        # A pulse the live page would have read, the page killed 20 ms later, its bounce 300 ms after it.
        self.moneda()
        time.sleep(0.02)
        self.programa.matar_paginas(esperar_idas=False)
        time.sleep(0.28)
        self.moneda()
        self.esperar(lambda e: e["saldo"] == "104 créditos", "una moneda", limite=90)
        # Pairs 80 ms apart, every 1.3 s or more, across a loss, the wait before the page comes back and
        # its hand-over.
        time.sleep(1)
        self.programa.matar_paginas(esperar_idas=False)
        pares = 0
        fin = time.monotonic() + 10
        while time.monotonic() < fin:
            # Both pulses from one call, 80 ms apart, as the acceptor sends them.
            pantalla.x("xdotool", "key", "--delay", "80", "c", "c")
            pares += 1
            time.sleep(1.2)
        saldo = 104 + 4 * pares
        self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", f"{pares} monedas más", limite=90)
        time.sleep(1)
        # A coin the dying page sent may be sent again by the next one, under the same id.
        self.assertEqual(len({e["solicitud"] for e in self.entradas()}), 1 + pares)
        self.assertEqual(self.guardadas(), 1 + pares)
        self.assertEqual(self.falsa.cuenta()["creditos"], saldo)

    def test_sin_cuenta_al_arrancar_se_dice_y_la_tecla_es_texto(self):
        self.arrancar(token="", usuario="")
        arnes.ventana_x(pantalla)
        self.moneda()
        e = self.esperar(lambda e: e["aviso"] is not None and e["foco"], "el aviso en la pantalla de entrar", ENTRAR)
        self.assertEqual(e["aviso"], "Conecta una cuenta Ondal para registrar monedas.")
        self.assertEqual(e["usuario"], "")
        self.moneda()
        self.esperar(lambda e: e["usuario"] == "c", "la letra en el campo", ENTRAR)
        self.assertEqual(self.entradas(), [])

    def test_sin_cuenta_se_dice_y_la_tecla_vuelve_a_ser_texto(self):
        self.arrancar(token="", usuario="")
        self.esperar(lambda e: e["foco"], "la pantalla de entrar", ENTRAR)
        self.programa.matar_paginas()
        time.sleep(0.5)
        self.moneda()
        e = self.esperar(lambda e: e["aviso"] is not None and e["foco"], "el aviso en la pantalla de entrar", ENTRAR)
        self.assertEqual(e["aviso"], "Conecta una cuenta Ondal para registrar monedas.")
        self.assertEqual(e["usuario"], "")
        self.assertEqual(self.guardadas(), 1)
        # The page reads the keys again: C is a letter in the user's field.
        self.moneda()
        self.esperar(lambda e: e["usuario"] == "c", "la letra en el campo", ENTRAR)
        self.assertEqual(self.entradas(), [])


if __name__ == "__main__":
    unittest.main()
