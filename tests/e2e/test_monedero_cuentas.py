"""Kept coins and the accounts they count for, across restarts of the real program. A coin kept
under the bar's account is never sent under another account linked later, even when the
server may have counted it already; the operator reads how many wait and for which account;
the bar's account, linked again, counts each once. And a coin list with records that are no
coins of this program beside good ones: the good ones count once, the others never reach the
server."""
import glob
import json
import os
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESTADO = arnes.guion_rockola("return {aviso: texto('.kv-aviso')};")
APARTADOS = """const a = document.querySelector('.kv-aviso-archivos-apartados');
return a && a.textContent;"""
OTRAS_CUENTAS = """const n = document.querySelector('#vista-ajustes [data-monedas-otras-cuentas]');
return n && n.textContent;"""


class MonedasYCuentas(arnes.PruebaConCuenta):
    """Coin acceptor 1 on C."""

    def setUp(self):
        super().setUp()
        self.registro = os.path.join(self.hogar.raiz, "programa.log")
        self.lista = os.path.join(self.hogar.config_programa(), "monedas.json")
        self.vincular("bar")
        self.programa = None

    def vincular(self, usuario):
        super().vincular(usuario, teclado={"asignaciones": {"monedero1": "KeyC"}})

    def arrancar(self, saldo=None):
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar, registro=self.registro)
        self.addCleanup(self.programa.cerrar)
        self.esperar(lambda e: e["filas"] >= 4, "la rockola", limite=90)
        if saldo:
            self.esperar(lambda e: e["saldo"] == saldo, f"la rockola con {saldo}")

    def esperar(self, condicion, que, guion=ESTADO, limite=60):
        return arnes.esperar_estado(lambda: self.programa.leer(guion), condicion, limite, 0.1, que)

    def en_disco(self):
        with open(self.lista) as f:
            return [m["solicitud"] for m in json.load(f)]

    def test_las_monedas_de_una_cuenta_no_las_cuenta_otra(self):
        self.arrancar("100 créditos")
        # The server counts the first coin at once and answers much later: the program dies
        # first, and the second, waiting its turn, was never sent.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=60000)
        pantalla.x("xdotool", "key", "c")
        time.sleep(0.4)
        pantalla.x("xdotool", "key", "c")
        arnes.esperar(lambda: len(self.en_disco()) == 2 or None, 20, 0.05, "las dos monedas en disco")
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
        arnes.esperar(lambda: self.en_disco() == [] or None, 20, 0.1, "la lista vacía")
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)
        self.assertEqual(self.falsa.cuenta("admin")["creditos"], 1004)
        bar = [e["solicitud"] for e in self.entradas() if e["token"] == "token-bar"]
        self.assertEqual(sorted(bar), sorted([primera, primera, segunda]))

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
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar, registro=self.registro)
        self.addCleanup(self.programa.cerrar)
        texto = self.esperar(lambda t: t, "el aviso del archivo apartado", APARTADOS)
        [copia] = glob.glob(self.lista + ".danado-*")
        self.assertIn(copia, texto)
        with open(copia) as f:
            self.assertEqual(f.read(), contenido)
        self.esperar(lambda e: e["saldo"] == "108 créditos", "las dos buenas contadas", limite=90)
        arnes.esperar(lambda: self.en_disco() == [] or None, 20, 0.1, "la lista vacía")
        time.sleep(1)
        self.assertEqual(sorted(e["solicitud"] for e in self.entradas()), sorted(buenas))
        self.assertEqual(self.falsa.cuenta()["creditos"], 108)


if __name__ == "__main__":
    unittest.main()
