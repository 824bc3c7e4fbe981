"""Coins that outlive the program. The coin acceptor's key is pressed on the real X keyboard
where nothing can count it yet (the loading screen, the page lost), then the whole program is
killed (kill -9, as a power cut would leave it) or closed; the next start counts each coin once,
with the request id it got when it arrived, so a coin the server already counted is not counted
again. A damaged list is set aside and named on the first screen, and the start goes on."""
import glob
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

CARGA = """const c = document.querySelector('.carga-inicio .carga-fase');
if (!c || document.querySelector('#pantalla-cantarel')) return null;
const g = document.querySelector('.carga-inicio .monedas-guardadas');
return {fase: c.textContent, guardadas: g && g.textContent.trim()};"""
APARTADOS = """const a = document.querySelector('.kv-aviso-archivos-apartados');
return a && a.textContent;"""


class MonedasQueSobrevivenAlPrograma(arnes.PruebaMonedero):
    """Coin acceptor 1 on C."""

    pantalla = pantalla

    def setUp(self):
        super().setUp()
        self.vincular(teclado={"asignaciones": {"monedero1": "KeyC"}})

    def monedas(self, n):
        """n pulses of the acceptor, farther apart than its interval."""
        for _ in range(n):
            pantalla.x("xdotool", "key", "c")
            time.sleep(0.4)

    def contadas(self, solicitudes, saldo):
        """The next start counts exactly these coins, once each, and lets them go."""
        self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", f"el saldo de {saldo} créditos", limite=90)
        self.assertEqual(sorted(e["solicitud"] for e in self.entradas()), sorted(solicitudes))
        self.assertEqual(self.falsa.cuenta()["creditos"], saldo)
        arnes.esperar(lambda: open(self.lista).read() == "[]" or None, 20, 0.1, "la lista vacía")

    def test_las_monedas_de_la_pantalla_de_carga_sobreviven_a_matar_el_programa(self):
        # The catalogue comes 90 s late: the loading screen stands, as it may for hours.
        self.falsa.regla(ruta="/api/cantarel/catalogo", retraso_ms=90000)
        self.arrancar()
        self.esperar(lambda c: c["fase"] == "Conectando con tu catálogo", "la pantalla de carga", CARGA)
        self.monedas(4)
        c = self.esperar(lambda c: c["guardadas"] and c["guardadas"].startswith("4 "), "las cuatro guardadas", CARGA)
        self.assertEqual(c["guardadas"], "4 monedas guardadas: se contarán en cuanto la rockola esté lista.")
        solicitudes = self.en_disco(4)
        self.programa.matar()
        self.assertEqual(self.entradas(), [])

        self.arrancar()
        self.contadas(solicitudes, 116)
        self.assertIn("4 señales del monedero guardadas antes esperan a contarse", self.programa.log())

    def test_las_monedas_de_la_pagina_perdida_sobreviven_a_matar_el_programa(self):
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        # The second loss waits 5 s before the page comes back: nothing can count meanwhile.
        self.programa.matar_paginas()
        self.esperar(lambda e: e["saldo"] == "100 créditos", "la página de vuelta")
        self.programa.matar_paginas()
        self.monedas(2)
        solicitudes = self.en_disco(2)
        self.programa.matar()
        self.assertEqual(self.entradas(), [])

        self.arrancar()
        self.contadas(solicitudes, 108)

    def test_la_moneda_que_el_servidor_ya_conto_no_cuenta_otra_vez_tras_matar_el_programa(self):
        self.arrancar()
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        # The server counts the coin at once and answers much later: the program dies first.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=60000)
        self.monedas(1)
        [solicitud] = self.en_disco(1)
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104 or None, 20, 0.1, "la moneda en el servidor")
        self.programa.matar()

        self.falsa.control("DELETE", "/reglas")
        self.arrancar()
        self.esperar(lambda e: e["aviso"] == "Monedero 1: +4 créditos · Saldo 104", "el aviso de la moneda", limite=90)
        self.assertEqual([e["solicitud"] for e in self.entradas()], [solicitud, solicitud])
        self.assertEqual(self.falsa.cuenta()["creditos"], 104)

    def test_un_cierre_normal_conserva_las_monedas(self):
        self.falsa.regla(ruta="/api/cantarel/catalogo", retraso_ms=90000)
        self.arrancar()
        self.esperar(lambda c: c["fase"] == "Conectando con tu catálogo", "la pantalla de carga", CARGA)
        self.monedas(1)
        solicitudes = self.en_disco(1)
        # "Cerrar el programa", as the operations dialog asks for it; the call may not hear back.
        try:
            self.programa.sesion().invocar("sistema_accion", {"accion": "cerrar"})
        except arnes.ErrorWebDriver:
            pass
        self.assertEqual(self.programa.proceso.wait(20), 0)
        self.programa.cerrar()

        self.arrancar()
        self.contadas(solicitudes, 104)

    def test_una_lista_danada_se_aparta_y_se_dice(self):
        with open(self.lista, "w") as f:
            f.write('[{"canal":1,"solicitud":"3f0c')
        self.arrancar()
        texto = self.esperar(lambda t: t, "el aviso del archivo apartado", APARTADOS)
        [copia] = glob.glob(self.lista + ".danado-*")
        self.assertIn("No se pudo leer entera la lista de monedas que esperaban contarse", texto)
        self.assertIn(copia, texto)
        with open(copia) as f:
            self.assertEqual(f.read(), '[{"canal":1,"solicitud":"3f0c')
        # Nothing else stops: the jukebox comes, and a coin counts.
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == "100 créditos", "la rockola con su saldo", limite=90)
        self.monedas(1)
        self.esperar(lambda e: e["saldo"] == "104 créditos", "la moneda contada")


if __name__ == "__main__":
    unittest.main()
