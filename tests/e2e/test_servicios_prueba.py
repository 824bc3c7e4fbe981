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
        # Stored outcomes would answer without a request.
        self.assertEqual(self.sesion.invocar("portadas_limpiar"), {"ok": True, "value": None})

    def buscar(self, artista, album=""):
        return self.sesion.invocar("portada_buscar", {"artista": artista, "album": album})

    def test_portada_buscar_contesta_la_foto_sembrada_con_los_nombres_reales(self):
        r = self.buscar("Ana Lucía")
        self.assertTrue(r["ok"], r)
        p = r["value"]
        carpeta = os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "portadas-online")
        self.assertEqual(os.path.dirname(p["ruta"]), carpeta)
        with open(p["ruta"], "rb") as f:
            self.assertEqual(f.read(3), b"\xff\xd8\xff")
        self.assertEqual({k: v for k, v in p.items() if k != "ruta"}, {
            "titulo": "Ana Lucía", "artista": "Ana Lucía", "tipo": "artista", "fuente": "Wikimedia Commons",
            "pagina": "https://commons.wikimedia.org/wiki/File%3AAna%20Luc%C3%ADa%20en%20vivo.jpg",
            "autor": "Fotógrafo Uno", "licencia": "CC BY-SA 4.0",
            "licenciaUrl": "https://creativecommons.org/licenses/by-sa/4.0"})

        vistos = [(e["anfitrion"], e["sni"]) for e in self.falsas.registro()]
        self.assertEqual(vistos, [("www.wikidata.org", "www.wikidata.org"), ("www.wikidata.org", "www.wikidata.org"),
                                  ("commons.wikimedia.org", "commons.wikimedia.org"),
                                  ("upload.wikimedia.org", "upload.wikimedia.org")])
        self.assertLessEqual(len(vistos), 13)

        # Fresh now: answered again without a request, and saved for portada_guardada.
        self.assertEqual(self.buscar("ANA LUCIA"), r)
        self.assertEqual(len(self.falsas.registro()), len(vistos))
        self.assertEqual(self.sesion.invocar("portada_guardada", {"artista": "Ana Lucía", "album": ""}), r)
        self.assertEqual(self.sesion.invocar("portadas_estado")["value"]["imagenes"], 1)

    def test_nada_de_lo_que_manda_sale_de_loopback(self):
        # The counter counts: one datagram to another machine shows up on it.
        antes = paquetes_salidos()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(b"x", ("198.51.100.7", 9))
        arnes.esperar(lambda: paquetes_salidos() > antes, 5, que="el contador de la salida")

        antes = paquetes_salidos()
        # A search through Wikidata, MusicBrainz and the archive's redirects, a refused redirect
        # to another host, and the page's own start: all on loopback.
        r = self.buscar("Los Relámpagos")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["value"]["fuente"], "Cover Art Archive / MusicBrainz")
        self.sesion.invocar("portadas_limpiar")
        self.falsas.regla(anfitrion="coverartarchive.org", redirigir="otro")
        self.assertEqual(self.buscar("Los Relámpagos"),
                         {"ok": False, "error": "La imagen redirigió a un origen inesperado."})
        self.sesion.esperar_script("return !!document.querySelector('#pantalla-cantarel, #pantalla-entrar')")
        self.assertEqual(self.sesion.invocar("portadas_estado")["ok"], True)
        self.assertTrue(self.sesion.invocar("version_comprobar")["ok"])
        self.assertEqual(paquetes_salidos(), antes)
        self.assertEqual({e["anfitrion"] for e in self.falsas.registro()},
                         {"www.wikidata.org", "musicbrainz.org", "coverartarchive.org", "archive.org",
                          "ia800100.us.archive.org"})

    def test_version_comprobar_contesta_la_oferta_firmada(self):
        oferta = self.actualizaciones.oferta(version="1.3.0", notas=["Búsqueda más rápida."])["oferta"]
        r = self.sesion.invocar("version_comprobar")
        self.assertEqual(r, {"ok": True, "value": {"versionActual": arnes.VERSION, "plataforma": "linux",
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
        self.assertEqual(self.hogar.abiertos(), [paquete])

    def test_una_pausa_pedida_se_ve_en_portadas_estado(self):
        # Commons asks for a pause: the Wikidata step fails, MusicBrainz finds the album's cover,
        # and the command reads the same cover service the requests went through.
        self.falsas.regla(anfitrion="commons.wikimedia.org", estado=429, cabeceras={"Retry-After": "45"})
        r = self.buscar("Ana Lucía")
        self.assertTrue(r["ok"], r)
        self.assertEqual((r["value"]["titulo"], r["value"]["fuente"]), ("Mar y sol", "Cover Art Archive / MusicBrainz"))
        espera = self.sesion.invocar("portadas_estado")["value"]["esperaSegundos"]
        self.assertTrue(30 <= espera <= 44, f"45 s asked, a few seconds ago: {espera}")


if __name__ == "__main__":
    unittest.main()
