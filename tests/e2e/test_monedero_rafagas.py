"""Bursts of coins against kill -9. Both acceptors' keys are pressed on the real X keyboard as
fast as X takes them (the acceptor's interval at 0: every key a coin), while the server takes
250 ms to answer each coin; the whole program is killed at a random moment of the burst, again
and again. Whatever the program logged as kept was on disk when it died, and after the last
start every coin logged as kept has been counted by the server, each exactly once."""
import os
import random
import re
import threading
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

GUARDADA = re.compile(r"señal del monedero [12] guardada hasta que la rockola la cuente \(solicitud ([0-9a-f-]{36})\)")


class RafagasDeMonedasContraKill9(arnes.PruebaMonedero):
    """Acceptor 1 on C and acceptor 2 on J, interval 0."""

    pantalla = pantalla
    RONDAS = 6
    TECLAS = 40

    def setUp(self):
        super().setUp()
        self.vincular(teclado={"intervaloMonedero": 0, "asignaciones": {"monedero1": "KeyC", "monedero2": "KeyJ"}})
        # The server counts each coin at once and answers 250 ms later: a kill loses replies.
        self.falsa.regla(ruta="/api/cantarel/entrada", aplicar_y_tardar_ms=250, veces=0)
        self.semilla = int(os.environ.get("RUK_SEMILLA", time.time()))
        self.azar = random.Random(self.semilla)

    def arrancar(self):
        programa = super().arrancar()
        self.esperar(lambda e: e["filas"] >= 4, "la rockola", limite=90)
        return programa

    def guardadas_en_log(self, desde=0):
        with open(self.registro, encoding="utf-8", errors="replace") as f:
            f.seek(desde)
            return GUARDADA.findall(f.read())

    def enviadas(self):
        return {e["solicitud"] for e in self.entradas()}

    def test_cada_moneda_que_el_programa_dijo_guardada_cuenta_una_vez(self):
        teclas = ["c", "j"] * (self.TECLAS // 2)
        for ronda in range(self.RONDAS):
            programa = self.arrancar()
            desde = os.path.getsize(self.registro)
            rafaga = threading.Thread(target=pantalla.x, args=("xdotool", "key", "--delay", "5", *teclas),
                                      kwargs={"comprobar": False})
            rafaga.start()
            # In the middle of the burst: once the log called some of its coins kept, while the
            # keys keep coming, plus a few milliseconds more.
            hasta = self.azar.randint(1, self.TECLAS // 2)
            arnes.esperar(lambda: len(self.guardadas_en_log(desde)) >= hasta or None, 20, 0.002,
                          f"{hasta} monedas guardadas en el registro")
            time.sleep(self.azar.uniform(0, 0.02))
            programa.matar()
            rafaga.join(30)
            # What the log called kept and the server never heard of waits on disk.
            guardadas = set(self.guardadas_en_log(desde))
            faltan = guardadas - self.enviadas() - set(self.en_disco())
            self.assertEqual(faltan, set(), f"ronda {ronda}, semilla {self.semilla}: dichas guardadas y perdidas")

        programa = self.arrancar()
        arnes.esperar(lambda: set(self.en_disco()) == set() or None, 120, 0.2, "todas las monedas contadas")
        guardadas = self.guardadas_en_log()
        self.assertGreater(len(guardadas), 0)
        self.assertEqual(len(guardadas), len(set(guardadas)), "una moneda dicha guardada dos veces")
        enviadas = self.enviadas()
        self.assertEqual(set(guardadas) - enviadas, set(), f"semilla {self.semilla}: guardadas y nunca contadas")
        # Each id counts once at the server: the balance grew by one coin per id, no more.
        self.assertEqual(self.falsa.cuenta()["creditos"], 100 + 4 * len(enviadas), f"semilla {self.semilla}")
        programa.cerrar()


if __name__ == "__main__":
    unittest.main()
