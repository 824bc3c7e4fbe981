"""The harness's own rules, without the program. A WebDriver session goes only to the
WebKitWebDriver the test started: the free port it was given may be taken first by another
test's server or driver, which also answers there."""
import http.server
import json
import os
import socket
import subprocess
import sys
import threading
import types
import unittest
from unittest import mock

import arnes

# A process that listens on a loopback port until its standard input closes; prints the port.
ESCUCHA = """
import socket, sys
s = socket.socket(socket.AF_INET6 if sys.argv[1] == "::1" else socket.AF_INET)
s.bind((sys.argv[1], int(sys.argv[2])))
s.listen(1)
print(s.getsockname()[1], flush=True)
sys.stdin.read()
"""


class PuertoPropio(unittest.TestCase):
    def escucha_otro(self, direccion, puerto=0):
        """Another process listening on `direccion`:`puerto`; answers its port."""
        otro = subprocess.Popen([sys.executable, "-c", ESCUCHA, direccion, str(puerto)],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(otro.wait, 10)
        self.addCleanup(otro.stdout.close)
        self.addCleanup(otro.stdin.close)
        return int(otro.stdout.readline())

    def escucha_este(self, direccion, puerto=0):
        s = socket.socket(socket.AF_INET6 if direccion == "::1" else socket.AF_INET)
        self.addCleanup(s.close)
        s.bind((direccion, puerto))
        s.listen(1)
        return s.getsockname()[1]

    def test_de_quien_es_el_puerto(self):
        libre = arnes.puerto_libre()
        self.assertIsNone(arnes.puerto_propio(os.getpid(), libre), "nadie escucha")

        propio = self.escucha_este("127.0.0.1")
        self.assertTrue(arnes.puerto_propio(os.getpid(), propio))

        ajeno = self.escucha_otro("127.0.0.1")
        self.assertFalse(arnes.puerto_propio(os.getpid(), ajeno))

        # This process on one loopback address, another on the other: not this one's alone.
        compartido = self.escucha_este("127.0.0.1")
        self.escucha_otro("::1", compartido)
        self.assertFalse(arnes.puerto_propio(os.getpid(), compartido))


class OtroDriver(http.server.BaseHTTPRequestHandler):
    """What another test's WebKitWebDriver answers: its status, and a session to anyone."""

    def do_GET(self):
        self.responder({"value": {"ready": True}})

    def do_POST(self):
        self.server.pedidos.append(f"POST {self.path}")
        self.responder({"value": {"sessionId": "de-otro", "capabilities": {}}})

    def responder(self, cuerpo):
        datos = json.dumps(cuerpo).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)

    def log_message(self, *_):
        pass


class SesionConSuDriver(unittest.TestCase):
    def test_un_puerto_que_otro_tomo_no_recibe_la_sesion(self):
        otro = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OtroDriver)
        otro.pedidos = []
        threading.Thread(target=otro.serve_forever, daemon=True).start()
        self.addCleanup(otro.server_close)
        self.addCleanup(otro.shutdown)
        hogar = arnes.Hogar()
        self.addCleanup(hogar.borrar)

        # Every free port the harness picks is the one the other driver took.
        with mock.patch.object(arnes, "puerto_libre", return_value=otro.server_address[1]):
            with self.assertRaises(AssertionError):
                arnes.Sesion(types.SimpleNamespace(display=":0"), hogar, None, objetivo="127.0.0.1:9")
        self.assertEqual(otro.pedidos, [])


if __name__ == "__main__":
    unittest.main()
