"""Kept coins and the accounts they count for, across restarts of the real program. A coin kept
under the bar's account is never sent under another account linked later, even when the
server may have counted it already; the operator reads how many wait and for which account;
the bar's account, linked again, counts each once. The same account with its server's address
written another way (a trailing slash, capitals) is the same account: its coins count, and no
note says they wait for it. And a coin list with records that are no coins of this program
beside good ones: the good ones count once, the others never reach the server."""
import glob
import json
import time
import unittest
import urllib.parse
import uuid

import arnes

pantalla = arnes.pantalla_compartida()

APARTADOS = """const a = document.querySelector('.kv-aviso-archivos-apartados');
return a && a.textContent;"""
OTRAS_CUENTAS = """const n = document.querySelector('#vista-ajustes [data-nota-monedas]');
return n && n.textContent;"""


class MonedasYCuentas(arnes.PruebaMonedero):
    """Coin acceptor 1 on C."""

    pantalla = pantalla

    def setUp(self):
        super().setUp()
        self.vincular("bar")

    def vincular(self, usuario, **mas):
        super().vincular(usuario, teclado={"asignaciones": {"monedero1": "KeyC"}}, **mas)

    def arrancar(self, saldo=None):
        super().arrancar()
        self.esperar(lambda e: e["filas"] >= 4, "la rockola", limite=90)
        if saldo:
            self.esperar(lambda e: e["saldo"] == saldo, f"la rockola con {saldo}")

    def test_las_monedas_de_una_cuenta_no_las_cuenta_otra(self):
        self.arrancar("100 créditos")
        # The server counts the first coin at once and answers much later: the program dies
        # first, and the second, waiting its turn, was never sent.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=60000)
        pantalla.x("xdotool", "key", "c")
        time.sleep(0.4)
        pantalla.x("xdotool", "key", "c")
        self.en_disco(2)
        arnes.esperar(lambda: self.falsa.cuenta()["creditos"] == 104 or None, 20, 0.1, "la primera en el servidor")
        primera, segunda = self.en_disco()
        self.programa.matar()
        self.falsa.control("DELETE", "/reglas")

        # The operator links admin and the program starts again: admin counts neither.
        self.vincular("admin")
        self.arrancar()
        time.sleep(3)
        self.assertEqual([e["token"] for e in self.entradas()], ["token-bar"])
        self.assertEqual(self.falsa.cuenta("admin")["creditos"], 1000)
        self.esperar(lambda e: e["saldo"] == "1,000 créditos", "el saldo de admin")
        sesion = self.programa.sesion()
        arnes.centro_abrir(sesion)
        nota = self.esperar(lambda t: t, "la nota de las monedas de otra cuenta", OTRAS_CUENTAS)
        self.assertIn(f"2 monedas guardadas con la cuenta bar de {self.falsa.base} esperan", nota)
        # A coin arriving meanwhile counts for admin, the account linked when it came.
        pantalla.x("xdotool", "key", "c")
        arnes.esperar(lambda: self.falsa.cuenta("admin")["creditos"] == 1004 or None, 30, 0.1, "la moneda de admin")
        time.sleep(2)
        self.assertEqual(self.falsa.cuenta("admin")["creditos"], 1004)
        self.assertEqual([e["token"] for e in self.entradas()], ["token-bar", "token-admin"])
        self.assertEqual(self.en_disco(), [primera, segunda])
        self.programa.cerrar()

        # Bar linked again: the second counts once, the first is not counted twice.
        self.vincular("bar")
        self.arrancar("108 créditos")
        self.en_disco(0)
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)
        self.assertEqual(self.falsa.cuenta("admin")["creditos"], 1004)
        bar = [e["solicitud"] for e in self.entradas() if e["token"] == "token-bar"]
        self.assertEqual(sorted(bar), sorted([primera, primera, segunda]))

    def test_la_misma_cuenta_escrita_de_otra_forma_cuenta_sus_monedas(self):
        puerto = urllib.parse.urlsplit(self.falsa.base).port
        casos = [(f"http://localhost:{puerto}", f"http://localhost:{puerto}/"),
                 (f"http://localhost:{puerto}", f"HTTP://LOCALHOST:{puerto}"),
                 # Kept by an earlier version, or under settings written by hand.
                 (f"http://localhost:{puerto}/", f"http://localhost:{puerto}")]
        for guardada, vinculada in casos:
            with self.subTest(guardada=guardada, vinculada=vinculada):
                self.falsa.reiniciar()
                self.falsa.sembrar(catalogo=self.CATALOGO)
                ids = [str(uuid.uuid4()) for _ in range(2)]
                with open(self.lista, "w") as f:
                    json.dump([{"canal": 1, "solicitud": i, "llegada": 1700000000,
                                "cuenta": {"servidor": guardada, "usuario": "bar"}} for i in ids], f)
                self.vincular("bar", servidor=vinculada)
                self.arrancar("108 créditos")
                self.en_disco(0)
                self.assertEqual(sorted(e["solicitud"] for e in self.entradas()), sorted(ids))
                self.assertEqual(self.falsa.cuenta()["creditos"], 108)
                # The General section says nothing of coins waiting for the account that is linked.
                arnes.centro_abrir(self.programa.sesion())
                time.sleep(3)
                self.assertIsNone(self.programa.leer(OTRAS_CUENTAS))
                self.programa.cerrar()

    def test_una_lista_con_registros_malos_cuenta_los_buenos_una_vez(self):
        buenas = ["3f0c1a2b-1111-4222-8333-444455556666", "9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee"]
        # Records as the version before wrote them (no account), beside records that are no coins.
        contenido = json.dumps([
            {"canal": 1, "solicitud": buenas[0], "llegada": 1700000000},
            {"canal": 1, "solicitud": "abc", "llegada": 1700000001},
            {"canal": 2, "solicitud": "<img src=x onerror=alert(1)>", "llegada": 1700000002},
            {"canal": 7, "solicitud": "0a0b0c0d-1111-4222-8333-444455556666", "llegada": 1700000003},
            {"canal": 2, "solicitud": buenas[1], "llegada": 1700000004},
        ])
        with open(self.lista, "w") as f:
            f.write(contenido)
        arnes.PruebaMonedero.arrancar(self)
        texto = self.esperar(lambda t: t, "el aviso del archivo apartado", APARTADOS)
        [copia] = glob.glob(self.lista + ".danado-*")
        self.assertIn(copia, texto)
        with open(copia) as f:
            self.assertEqual(f.read(), contenido)
        self.esperar(lambda e: e["saldo"] == "108 créditos", "las dos buenas contadas", limite=90)
        self.en_disco(0)
        time.sleep(1)
        self.assertEqual(sorted(e["solicitud"] for e in self.entradas()), sorted(buenas))
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)


if __name__ == "__main__":
    unittest.main()
