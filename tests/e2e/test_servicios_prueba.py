"""The test variant of the program (PROGRAMA_SERVICIOS): the real window, page and commands,
with the fakes of the cover services and of the update server injected through the
constructor (their CAs, a CONNECT_TO route per service host and the update signing key, given
on the command line). Requests keep the services' real names and reach the fakes; nothing the
program sends leaves loopback: the test runs in a network of its own whose only way out is an
interface that counts every packet sent through it."""
import json
import os
import socket
import subprocess
import unittest

import arnes

SALIDA = "afuera"
OTRO_LADO = "afuera-par"


def red_propia():
    """A network namespace for this test process and all it starts: loopback, and one end of
    a veth pair (its other end in the same namespace, with no address) holding the default
    route, IPv4 only and without ARP, so any packet meant for another machine, a DNS query included, is
    counted there and reaches nobody."""
    import chromium  # its helper makes the namespace with loopback up
    chromium.red_solo_loopback()
    for orden in (["ip", "link", "add", SALIDA, "type", "veth", "peer", "name", OTRO_LADO],
                  ["sh", "-c", f"echo 1 > /proc/sys/net/ipv6/conf/{SALIDA}/disable_ipv6"],
                  ["sh", "-c", f"echo 1 > /proc/sys/net/ipv6/conf/{OTRO_LADO}/disable_ipv6"],
                  ["ip", "link", "set", OTRO_LADO, "up"],
                  # No ARP: a packet sent is one packet counted, with no probes trailing after.
                  ["ip", "link", "set", SALIDA, "arp", "off", "up"],
                  ["ip", "addr", "add", "198.51.100.1/24", "dev", SALIDA],
                  ["ip", "route", "add", "default", "via", "198.51.100.2", "dev", SALIDA]):
        subprocess.run(orden, check=True)


def paquetes_salidos():
    datos = json.loads(subprocess.run(["ip", "-s", "-j", "link", "show", SALIDA], check=True,
                                      capture_output=True, text=True).stdout)
    return datos[0]["stats64"]["tx"]["packets"]


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("la red propia de la prueba necesita root, como en CI")
    red_propia()


# version_descargar with a progress channel: {ok, valor | error, mensajes}.
DESCARGAR = """
const [listo] = arguments;
const mensajes = [];
const canal = new window.__rk.Channel();
canal.onmessage = (m) => mensajes.push(m);
window.__rk.invoke('version_descargar', {onProgress: canal})
  .then((v) => setTimeout(() => listo({ok: true, valor: v, mensajes}), 100),
        (e) => setTimeout(() => listo({ok: false, error: String(e), mensajes}), 100));
"""


class ProgramaDeServicios(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pantalla = arnes.Pantalla()
        cls.hogar = arnes.Hogar()
        cls.falsas = arnes.PortadasFalsas()
        cls.actualizaciones = arnes.ActualizacionesFalsas()
        try:
            cls.sesion = arnes.abrir(cls.pantalla, cls.hogar, programa=arnes.PROGRAMA_SERVICIOS,
                                     args=cls.actualizaciones.argumentos() + cls.falsas.argumentos())
        except BaseException:
            cls.actualizaciones.cerrar()
            cls.falsas.cerrar()
            cls.hogar.borrar()
            cls.pantalla.cerrar()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.sesion.cerrar()
        cls.actualizaciones.cerrar()
        cls.falsas.cerrar()
        cls.hogar.borrar()
        cls.pantalla.cerrar()

    def setUp(self):
        self.falsas.reiniciar()
        self.actualizaciones.reiniciar()

    def pedir(self, url, imagen=False):
        return self.sesion.invocar("prueba_portadas_pedir", {"url": url, "imagen": imagen})

    def test_las_peticiones_llegan_a_la_falsa_con_los_nombres_reales(self):
        r = self.pedir("https://www.wikidata.org/w/api.php?action=wbsearchentities&search=Ana"
                       "&language=es&uselang=es&format=json&limit=5")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["value"]["search"][0]["id"], "Q5001")

        r = self.pedir("https://coverartarchive.org/release-group/0f1e2d3c-4b5a-4697-8877-665544332211/front-500",
                       imagen=True)
        self.assertTrue(r["ok"], r)
        carpeta = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "portadas-online")
        self.assertEqual(os.path.dirname(r["value"]), carpeta)
        with open(r["value"], "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")

        vistos = [(e["anfitrion"], e["sni"]) for e in self.falsas.registro()]
        self.assertEqual(vistos, [("www.wikidata.org", "www.wikidata.org"), ("coverartarchive.org", "coverartarchive.org"),
                                  ("archive.org", "archive.org"), ("ia800100.us.archive.org", "ia800100.us.archive.org")])

    def test_nada_de_lo_que_manda_sale_de_loopback(self):
        # The counter counts: one datagram to another machine shows up on it.
        antes = paquetes_salidos()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(b"x", ("198.51.100.7", 9))
        arnes.esperar(lambda: paquetes_salidos() > antes, 5, que="el contador de la salida")

        antes = paquetes_salidos()
        # The services, a host that is not one of them (the catch-all route takes it to the fake,
        # whose certificate does not name it), a refused redirect to another host and the
        # page's own start: all on loopback.
        self.assertTrue(self.pedir("https://musicbrainz.org/ws/2/release-group/?query=artist%3A%22Ana%22"
                                   "&fmt=json&limit=25")["ok"])
        otro = self.pedir("https://servicio-desconocido.example/w/api.php")
        self.assertEqual(otro, {"ok": False, "error": "No hay conexión con el servicio de imágenes. "
                                                      "Se conservan las portadas guardadas."})
        self.falsas.regla(anfitrion="coverartarchive.org", redirigir="otro")
        self.assertEqual(self.pedir("https://coverartarchive.org/release-group/x/front-500", imagen=True),
                         {"ok": False, "error": "La imagen redirigió a un origen inesperado."})
        self.sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel, #pantalla-entrar')")
        self.assertEqual(self.sesion.invocar("portadas_estado")["ok"], True)
        self.assertTrue(self.sesion.invocar("version_comprobar")["ok"])
        self.assertEqual(paquetes_salidos(), antes)
        self.assertEqual({e["anfitrion"] for e in self.falsas.registro()},
                         {"musicbrainz.org", "coverartarchive.org"})

    def test_version_comprobar_contesta_la_oferta_firmada(self):
        oferta = self.actualizaciones.oferta(version="1.3.0", notas=["Búsqueda más rápida."])["oferta"]
        r = self.sesion.invocar("version_comprobar")
        self.assertEqual(r, {"ok": True, "value": {"versionActual": "1.2.1", "plataforma": "linux",
                                                   "arquitectura": "x86_64", "disponible": oferta}})
        vistos = [(e["anfitrion"], e["sni"], e["consulta"]) for e in self.actualizaciones.registro("/api/cantarel/version")]
        self.assertIn(("ondal.rukcantarel.com", "ondal.rukcantarel.com", "plataforma=linux&arquitectura=x86_64"), vistos)

        # Signed by another key than the one the program was given: refused.
        self.actualizaciones.oferta(version="1.3.1", cambiar={"firma": oferta["firma"]})
        self.assertEqual(self.sesion.invocar("version_comprobar"),
                         {"ok": False, "error": "La firma de la actualización no es válida. No se descargará este paquete."})

    def test_descarga_con_avance_y_luego_el_instalador(self):
        # Trickled, so that the channel carries more than the first and last messages.
        self.actualizaciones.oferta(version="1.3.0", bytes=1500000)
        self.actualizaciones.regla(ruta="/descargas/", goteo={"bytes": 131072, "intervalo_ms": 60})
        self.assertTrue(self.sesion.invocar("version_comprobar")["ok"])
        r = self.sesion.ejecutar_async(DESCARGAR)
        self.assertEqual((r["ok"], r.get("valor")), (True, None), r)
        fase = "Descargando actualización"
        self.assertEqual(r["mensajes"][0], {"fase": fase, "actual": 0, "total": 1500000, "unidad": "bytes"})
        self.assertEqual(r["mensajes"][-1], {"fase": fase, "actual": 1500000, "total": 1500000, "unidad": "bytes"})
        self.assertGreater(len(r["mensajes"]), 2)
        actuales = [m["actual"] for m in r["mensajes"]]
        self.assertEqual(actuales, sorted(actuales))

        paquete = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "actualizaciones", "RukCantarel-1.3.0.deb")
        self.assertEqual(os.stat(paquete).st_mode & 0o777, 0o600)
        self.assertEqual(self.sesion.invocar("version_instalar", {"silenciosa": True}),
                         {"ok": True, "value": {"instaladorAbierto": True}})
        arnes.esperar(lambda: os.path.exists(self.hogar.registro_abridor), que="el abridor")
        with open(self.hogar.registro_abridor) as f:
            self.assertEqual(f.read().splitlines(), [paquete])

    def test_una_pausa_pedida_se_ve_en_portadas_estado(self):
        # The command reads the same cover service the requests went through.
        self.falsas.regla(anfitrion="commons.wikimedia.org", estado=429, cabeceras={"Retry-After": "45"})
        r = self.pedir("https://commons.wikimedia.org/w/api.php?action=query&prop=imageinfo&titles=File%3AX.jpg"
                       "&format=json")
        self.assertEqual(r, {"ok": False, "error": "El servicio de imágenes pidió una pausa. Se reintentará más tarde."})
        espera = self.sesion.invocar("portadas_estado")["value"]["esperaSegundos"]
        self.assertIn(espera, (43, 44), "45 s asked, a moment ago")


if __name__ == "__main__":
    unittest.main()
