"""Coins that wait. The account server answers 503, or 429 or 408 ("try later"), or drops every
connection (after counting the coin, or not), or takes each request and answers nothing, for a
while, minutes in a bar, while the coin acceptor's key is pressed on the real X keyboard: each
coin stays kept in monedas.json with the id it got when it arrived, the guest reads within a few
seconds of each key that it is kept and counts once the server confirms it, never that it did not
count, the operator reads in the settings screen how many wait (after a restart too) and why the
last send got no verdict, and the program sends them again by itself, in turn, one request per
wait of the account (the test variant shortens the first wait to half a second, so a few seconds
of the fake's rule stand for minutes), so the requests do not grow with the coins; once the
server answers each counts exactly once. And a list that cannot be written (a folder where it
should be) while coins arrive and wait: the settings screen says so, in Spanish, with how many a
close would lose, for as long as it lasts, and the operator is told once among the coins'
notices; once it can be written again, the coins reach it with no new coin."""
import os
import shutil
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESPERA_MS = arnes.PruebaMonederoConEspera.ESPERA_MONEDAS_MS
SIN_RESPUESTA = "Moneda guardada: el servidor aún no la confirma; se contará una vez cuando la confirme."
NOTA = """const n = document.querySelector('#vista-ajustes [data-nota-monedas]');
return {texto: n ? n.textContent : ''};"""


class MonedasQueEsperan(arnes.PruebaMonederoConEspera):
    """Coin acceptor 1 on C; the account's first wait after a coin got no verdict, ESPERA_MS."""

    pantalla = pantalla

    def reenviadas(self, ids, veces, que):
        """Waits until the server was sent each coin at least `veces` times."""
        arnes.esperar(lambda: all(self.envios(i) >= veces for i in ids) or None, 60, 0.2, que)

    def una_por_espera(self, minimo_s, desde=0):
        """While the server gives no verdict, one coin request per wait of the account, whatever
        the number of coins: the coin requests (from the log's entry `desde` on) come at least
        `minimo_s` apart."""
        tiempos = [r["t"] / 1000 for r in self.falsa.registro("/api/cantarel/entrada")[desde:] if r["metodo"] == "POST"]
        huecos = [b - a for a, b in zip(tiempos, tiempos[1:])]
        self.assertTrue(huecos, "more than one coin request")
        self.assertGreaterEqual(min(huecos), minimo_s, huecos)

    def contadas(self, ids, saldo, limite=20):
        """Each coin counted once, none left in the list, and no notice ever said one did not count."""
        self.en_disco(0, limite)
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == saldo or None, 20, 0.1, f"el saldo de {saldo}")
        self.assertEqual({e["solicitud"] for e in self.entradas()}, set(ids))
        self.assertEqual(self.falsa.cuenta()["creditos"], saldo)
        self.esperar(lambda e: e["saldo"] == f"{saldo} créditos", f"{saldo} créditos en la rockola")
        avisos = self.programa.leer("return window.__avisos || []")
        self.assertFalse([a for a in avisos if "no se registró" in a.lower()], avisos)

    def test_con_el_servidor_en_503_las_monedas_esperan_y_cuentan_una_vez(self):
        self.arrancar()
        self.falsa.regla(ruta="/api/cantarel/entrada", estado=503, cuerpo='{"error":"Servicio no disponible"}', veces=0)
        self.monedas(4)
        ids = self.en_disco(4)
        self.esperar(lambda e: e["avisos"].count(SIN_RESPUESTA) == 4, "el aviso de cada moneda guardada")
        # The operator reads how many wait and why, on another screen, where they are still sent again.
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "Servicio no disponible" in n["texto"], "la nota de las monedas", NOTA)["texto"]
        self.assertIn("4 monedas por contar: la rockola las manda solas al servidor, una tras otra", nota)
        self.assertIn("Último envío sin confirmar. Servicio no disponible.", nota)
        # In turn, each coin; one request per wait, not one per coin.
        self.reenviadas(ids, 1, "cada moneda mandada por turno")
        arnes.esperar(lambda: len(self.entradas()) >= 6 or None, 60, 0.2, "las monedas mandadas otra vez")
        self.una_por_espera(ESPERA_MS / 1000 * 0.9)
        self.assertEqual(self.en_disco(), ids)
        self.assertEqual(self.falsa.cuenta()["creditos"], 100)

        self.falsa.control("DELETE", "/reglas")
        self.contadas(ids, 116)
        self.esperar(lambda n: n["texto"] == "", "la nota sin monedas que esperan", NOTA)

    def test_un_servidor_que_dice_mas_tarde_no_da_la_moneda_por_rechazada(self):
        """429 with its Retry-After (a rate limiter in front of the server), and 408 (a proxy):
        the server did not process the coin, which stays kept and counts once it does."""
        self.arrancar()
        saldo = 100
        casos = (("429", {"estado": 429, "cuerpo": '{"error":"Demasiadas solicitudes."}', "cabeceras": {"Retry-After": "2"}}, 2),
                 ("408", {"estado": 408, "cuerpo": ""}, ESPERA_MS / 1000))
        for nombre, regla, espera in casos:
            with self.subTest(nombre):
                vistos = len(self.programa.leer("return window.__avisos || []"))
                self.falsa.control("DELETE", "/registro")
                self.falsa.regla(ruta="/api/cantarel/entrada", veces=0, **regla)
                self.monedas(2)
                ids = self.en_disco(2)
                self.esperar(lambda e: e["avisos"][vistos:].count(SIN_RESPUESTA) == 2, "el aviso de cada moneda guardada")
                # In turn, and never sooner than the server asked (its Retry-After) or the wait.
                self.reenviadas(ids, 2, "cada moneda mandada otra vez")
                self.una_por_espera(espera * 0.9)
                self.assertEqual(self.en_disco(), ids)
                self.falsa.control("DELETE", "/reglas")
                saldo += 8
                self.contadas(ids, saldo)

    def test_un_servidor_que_no_contesta_cada_moneda_se_dice_enseguida_y_el_encargado_las_cuenta(self):
        """The server takes each coin request and answers nothing for minutes; three coins 8 s
        apart. Each guest reads within seconds of the key that the coin is kept; the operator
        reads that three wait, and again after a restart in the middle; one coin request at a
        time reaches the server meanwhile, the next only after the last one's 15 s and a wait;
        once it answers, each counts once."""
        self.arrancar()
        self.falsa.regla(ruta="/api/cantarel/entrada", retraso_ms=180000, veces=0)
        for n in range(1, 4):
            if n > 1:
                time.sleep(8)
            arnes.tecla_x(pantalla, "c")
            self.esperar(lambda e: e["avisos"].count(SIN_RESPUESTA) == n, f"el aviso de la moneda {n} a tiempo",
                         limite=6)
        ids = self.en_disco(3)
        arnes.centro_abrir(self.programa.sesion())
        self.esperar(lambda n: "3 monedas por contar" in n["texto"], "la nota de las monedas", NOTA)
        arnes.esperar(lambda: len(self.entradas()) >= 2 or None, 40, 0.2, "la segunda moneda mandada")
        self.una_por_espera(15)

        # A restart in the middle of it: the operator reads the three at once, before any answer.
        self.programa.matar()
        desde = len(self.falsa.registro("/api/cantarel/entrada"))
        self.arrancar()
        arnes.centro_abrir(self.programa.sesion())
        self.esperar(lambda n: "3 monedas por contar" in n["texto"], "la nota de las monedas tras el reinicio", NOTA)
        self.assertEqual(self.en_disco(), ids)
        arnes.esperar(lambda: len(self.entradas()) >= desde + 2 or None, 40, 0.2, "dos monedas mandadas tras el reinicio")
        self.una_por_espera(15, desde)

        # Answered from now on; a request already held runs out on its own (15 s).
        self.falsa.control("DELETE", "/reglas")
        self.contadas(ids, 112, limite=60)

    def test_sin_respuesta_las_monedas_sobreviven_a_un_reinicio_y_cuentan_una_vez(self):
        self.arrancar()
        # The first coin is counted and its connection closed before the reply, every time; the
        # second's connections close before the server reads them.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_soltar=True, veces=1)
        self.falsa.regla(ruta="/api/cantarel/entrada", soltar=True, veces=0)
        self.monedas(2)
        ids = self.en_disco(2)
        self.esperar(lambda e: e["avisos"].count(SIN_RESPUESTA) == 2, "el aviso de cada moneda guardada")
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104 or None, 20, 0.1, "la primera en el servidor")
        self.reenviadas(ids, 2, "cada moneda mandada otra vez, por turno")
        self.una_por_espera(ESPERA_MS / 1000 * 0.9)
        self.programa.matar()

        # The next start sends them again, in turn, as the server still does not answer.
        antes = [self.envios(i) for i in ids]
        desde = len(self.falsa.registro("/api/cantarel/entrada"))
        self.arrancar(104)
        arnes.esperar(lambda: all(self.envios(i) >= n + 2 for i, n in zip(ids, antes)) or None, 60, 0.2,
                      "cada moneda mandada otra vez tras el reinicio")
        self.una_por_espera(ESPERA_MS / 1000 * 0.9, desde)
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
        # The log keeps the system's own words; the operator reads a bar's.
        self.assertIn("Is a directory (os error 21)", self.programa.log())
        motivo = "No se puede guardar la lista de monedas por contar (hay una carpeta en el lugar del archivo)"
        self.esperar(lambda e: any(a.startswith(motivo) for a in e["avisos"]), "el aviso para el encargado")
        arnes.centro_abrir(self.programa.sesion())
        nota = self.esperar(lambda n: "No se puede guardar" in n["texto"], "la nota de la lista", NOTA)["texto"]
        self.assertIn("2 monedas por contar", nota)
        self.assertIn(motivo, nota)
        self.assertNotIn("os error", nota)
        self.assertIn("Ahora hay 2 monedas sin guardar.", nota)
        # Still there while it lasts.
        time.sleep(5)
        self.assertIn(motivo, self.programa.leer(NOTA)["texto"])

        # The folder goes while the server still does not answer: nothing changes the list, and
        # it is written by itself; the note keeps only the coins that wait.
        shutil.rmtree(self.lista)
        self.en_disco(2)
        nota = self.esperar(lambda n: "No se puede guardar" not in n["texto"], "la nota sin la lista", NOTA)["texto"]
        self.assertIn("2 monedas por contar", nota)

        # The server answers: the coins count, the list is emptied, the note goes.
        self.falsa.control("DELETE", "/reglas")
        self.esperar(lambda n: n["texto"] == "", "la nota vacía", NOTA)
        self.assertEqual(self.en_disco(), [])
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)


if __name__ == "__main__":
    unittest.main()
