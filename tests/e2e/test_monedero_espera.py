"""Coins that wait. The account server answers 503, or drops every connection (after counting
the coin, or not), for a while, minutes in a bar, while the coin acceptor's key is pressed on
the real X keyboard: each coin stays kept in monedas.json with the id it got when it arrived,
the guest reads that it will count when the server answers, never that it did not count, the
operator reads in the settings screen how many wait, the program sends each again by itself
(the test variant shortens the wait before that to half a second, so a few seconds of the
fake's rule stand for minutes), also after a restart, and once the server answers each counts
exactly once. And a list that cannot be written (a folder where it should be) while coins
arrive and wait: the settings screen says so, with how many a close would lose, for as long as
it lasts, and the operator is told once among the coins' notices; once it can be written again,
the coins reach it with no new coin."""
import os
import shutil
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESPERA_MS = 500
SIN_RESPUESTA = "Moneda guardada: el servidor no respondió; se contará en cuanto responda."
NOTA = """const n = document.querySelector('#vista-ajustes [data-nota-monedas]');
return {texto: n ? n.textContent : ''};"""


class MonedasQueEsperan(arnes.PruebaMonedero):
    """Coin acceptor 1 on C; the program's wait before a coin is sent again, ESPERA_MS."""

    pantalla = pantalla

    def setUp(self):
        super().setUp()
        self.vincular(teclado={"asignaciones": {"monedero1": "KeyC"}})

    def arrancar(self, saldo=100):
        super().arrancar(arnes.PROGRAMA_SERVICIOS, ("--espera-monedas", str(ESPERA_MS)))
        self.esperar(lambda e: e["filas"] >= 4 and e["saldo"] == f"{saldo} créditos", "la rockola con su saldo",
                     limite=90)
        self.programa.sesion().ejecutar(arnes.OBSERVAR_AVISOS)

    def monedas(self, n):
        """n pulses of the acceptor, farther apart than its interval."""
        for _ in range(n):
            arnes.tecla_x(pantalla, "c")
            time.sleep(0.4)

    def envios(self, solicitud):
        return sum(1 for e in self.entradas() if e["solicitud"] == solicitud)

    def reenviadas(self, ids, veces, que):
        """Waits until the server was sent each coin at least `veces` times."""
        arnes.esperar(lambda: all(self.envios(i) >= veces for i in ids) or None, 60, 0.2, que)

    def contadas(self, ids, saldo):
        """Each coin counted once, none left in the list, and no notice ever said one did not count."""
        self.en_disco(0)
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == saldo or None, 20, 0.1, f"el saldo de {saldo}")
        self.assertEqual({e["solicitud"] for e in self.entradas()}, set(ids))
        self.assertEqual(self.falsa.cuenta()["creditos"], saldo)
        self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", f"{saldo} créditos en la rockola")

    def test_con_el_servidor_en_503_las_monedas_esperan_y_cuentan_una_vez(self):
        self.arrancar()
        self.falsa.regla(ruta="/api/cantarel/entrada", estado=503, cuerpo='{"error":"Servicio no disponible"}', veces=0)
        self.monedas(4)
        ids = self.en_disco(4)
        self.esperar(lambda e: SIN_RESPUESTA in e["avisos"], "el aviso de la moneda guardada")
        # The operator reads how many wait, on another screen, where they are still sent again.
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "4 monedas esperan" in n["texto"], "la nota de las monedas", NOTA)["texto"]
        self.assertIn("4 monedas esperan la respuesta del servidor: se vuelven a mandar solas", nota)
        self.reenviadas(ids, 3, "cada moneda mandada otra vez")
        self.assertEqual(self.en_disco(), ids)
        self.assertEqual(self.falsa.cuenta()["creditos"], 100)

        self.falsa.control("DELETE", "/reglas")
        self.contadas(ids, 116)
        self.esperar(lambda n: "esperan" not in n["texto"], "la nota sin monedas que esperan", NOTA)
        avisos = self.programa.leer("return window.__avisos || []")
        self.assertFalse([a for a in avisos if "no se registró" in a.lower()], avisos)

    def test_sin_respuesta_las_monedas_sobreviven_a_un_reinicio_y_cuentan_una_vez(self):
        self.arrancar()
        # The first coin is counted and its connection closed before the reply, every time; the
        # second's connections close before the server reads them.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_soltar=True, veces=1)
        self.falsa.regla(ruta="/api/cantarel/entrada", soltar=True, veces=0)
        self.monedas(2)
        ids = self.en_disco(2)
        self.esperar(lambda e: SIN_RESPUESTA in e["avisos"], "el aviso de la moneda guardada")
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104 or None, 20, 0.1, "la primera en el servidor")
        self.reenviadas(ids, 3, "cada moneda mandada otra vez")
        self.programa.matar()

        # The next start sends them again, as the server still does not answer.
        antes = {i: self.envios(i) for i in ids}
        self.arrancar(104)
        self.reenviadas(ids, max(antes.values()) + 3, "cada moneda mandada otra vez tras el reinicio")
        self.assertEqual(self.en_disco(), ids)
        self.falsa.control("DELETE", "/reglas")
        self.contadas(ids, 108)

    def test_la_lista_que_no_se_puede_guardar_se_dice_mientras_dura(self):
        self.arrancar()
        # The server does not answer yet, so the coins would be lost by a close now.
        self.falsa.regla(ruta="/api/cantarel/entrada", estado=503, veces=0)
        if os.path.exists(self.lista):
            os.remove(self.lista)
        os.makedirs(os.path.join(self.lista, "ocupada"))
        self.monedas(2)
        arnes.esperar(lambda: "no se pudieron guardar las monedas" in self.programa.log() or None, 20, 0.1,
                      "el fallo de la escritura en el registro")
        self.esperar(lambda e: any(a.startswith("No se puede guardar la lista de monedas por contar") for a in e["avisos"]),
                     "el aviso para el encargado")
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "No se puede guardar" in n["texto"], "la nota de la lista", NOTA)["texto"]
        self.assertIn("2 monedas esperan la respuesta del servidor", nota)
        self.assertIn("No se puede guardar la lista de monedas por contar", nota)
        self.assertIn("Ahora hay 2 monedas sin guardar.", nota)
        # Still there while it lasts.
        time.sleep(5)
        self.assertIn("No se puede guardar la lista de monedas por contar", self.programa.leer(NOTA)["texto"])

        # The folder goes while the server still does not answer: nothing changes the list, and
        # it is written by itself; the note keeps only the coins that wait.
        shutil.rmtree(self.lista)
        self.en_disco(2)
        nota = self.esperar(lambda n: "No se puede guardar" not in n["texto"], "la nota sin la lista", NOTA)["texto"]
        self.assertIn("2 monedas esperan la respuesta del servidor", nota)

        # The server answers: the coins count, the list is emptied, the note goes.
        self.falsa.control("DELETE", "/reglas")
        self.esperar(lambda n: n["texto"] == "", "la nota vacía", NOTA)
        self.assertEqual(self.en_disco(), [])
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)


if __name__ == "__main__":
    unittest.main()
