"""The account's catalogue in the real program, from the fake account server: the jukebox shows
its tracks and categories and the settings take the account's name and role; with the server
gone, a restart shows the offline copy under the "Sin internet" notice."""
import glob
import json
import os
import time
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

ESTADO = """const c = window.__rkCatalogo;
  const aviso = document.querySelector('.kv-sin-internet');
  const kv = document.querySelector('#pantalla-cantarel');
  return c && {cargando: c.cargando, error: c.error, pistas: c.pistas.map((p) => [p.titulo, p.artista, p.ruta, p.tipo]),
          categorias: c.categorias, aviso: aviso && aviso.textContent, rol: aviso && aviso.getAttribute('role'),
          texto: kv ? kv.textContent : ''};"""


class CatalogoDelServidor(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.falsa.sembrar(catalogo={"n": 30, "videos": 2},
                           cuentas=[{"usuario": "bar", "nombre": "Bar La Esquina"}])
        self.hogar = arnes.Hogar()
        self.config = self.hogar.config_programa()
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, nombre="", rol=""))

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def cargado(self, sesion, que):
        return sesion.esperar_script(
            f"return (() => {{ const e = (() => {{ {ESTADO} }})(); "
            "return e && !e.cargando && (e.pistas.length > 0 || e.error) ? e : null; })()",
            limite=60, que=que)

    def test_un_nmcli_colgado_no_detiene_el_catalogo_ni_el_latido(self):
        # NetworkManager never answers, and the account server takes its time with heartbeats.
        self.hogar.falso("nmcli", "exec sleep 3600\n")
        self.falsa.regla(ruta="/api/cantarel/equipos/latido", retraso_ms=6000, veces=0)
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            e = self.cargado(sesion, "el catálogo del servidor")
            self.assertIsNone(e["error"])
            self.assertEqual(len(e["pistas"]), 30)
            # Loaded again, it takes the catalogue's own time, not the heartbeat's.
            inicio = time.monotonic()
            recargado = sesion.ejecutar_async(
                "const listo = arguments[0]; window.__rkCatalogo.cargar().then(listo, (e) => listo(String(e)));")
            duro = time.monotonic() - inicio
            self.assertIs(recargado, True)
            self.assertLess(duro, 5, "the catalogue waited for the heartbeat")

            # The heartbeat answers all the same, without the Wi-Fi members it could not get. The
            # page sends its own (before each catalogue load, and on its timer): ours is told apart
            # by its metrics.
            metricas = {"reproducciones": 1}
            r = sesion.invocar("equipo_latido", {"metricas": metricas})
            self.assertTrue(r["ok"], r)
            [sistema] = [l["json"]["sistema"] for l in self.falsa.registro("/api/cantarel/equipos/latido")
                         if l["json"]["metricas"] == metricas]
            self.assertGreater(sistema["ram_total_mb"], 0)
            self.assertFalse([m for m in sistema if m.startswith("wifi_")], sistema)
        finally:
            sesion.cerrar()

    def test_catalogo_y_copia_sin_conexion(self):
        servidor = self.falsa.control("GET", "/catalogo")
        titulos = [p["title"] for p in servidor]
        artistas = sorted({p["artist"] for p in servidor})

        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            e = self.cargado(sesion, "el catálogo del servidor")
            self.assertIsNone(e["error"])
            self.assertEqual([p[0] for p in e["pistas"]], titulos)
            self.assertEqual([p[2] for p in e["pistas"]], [p["path"] for p in servidor])
            self.assertEqual(sum(1 for p in e["pistas"] if p[3] == "video"), 2)
            # One category per artist, with its number of tracks.
            self.assertEqual(sorted(c["nombre"] for c in e["categorias"]), artistas)
            self.assertEqual(sum(c["total"] for c in e["categorias"]), 30)
            self.assertIsNone(e["aviso"])
            arnes.esperar(lambda: titulos[0] in sesion.ejecutar(
                "return document.querySelector('#pantalla-cantarel').textContent"), 20, 0.2,
                "la primera canción en la rockola")

            # The account's name and role went into the settings, and the page holds them too.
            with open(os.path.join(self.config, "ajustes.json")) as f:
                guardados = json.load(f)
            self.assertEqual((guardados["nombre"], guardados["rol"]), ("Bar La Esquina", "bar"))
            self.assertEqual(os.stat(os.path.join(self.config, "ajustes.json")).st_mode & 0o777, 0o600)
            copias = glob.glob(os.path.join(self.hogar.cache, "**", "catalogo-*.json"), recursive=True)
            self.assertEqual(len(copias), 1, copias)
            self.assertRegex(os.path.basename(copias[0]), r"^catalogo-[0-9a-f]{16}\.json$")
            with open(copias[0]) as f:
                copia = json.load(f)
            self.assertFalse(copia["sinConexion"])
            self.assertEqual(len(copia["media"]), 30)
        finally:
            sesion.cerrar()

        # The server goes away; the next start shows the saved catalogue with the notice.
        self.falsa.cerrar()
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            e = self.cargado(sesion, "el catálogo guardado")
            self.assertIsNone(e["error"])
            self.assertEqual([p[0] for p in e["pistas"]], titulos)
            self.assertEqual(sorted(c["nombre"] for c in e["categorias"]), artistas)
            aviso = sesion.esperar_script(
                "const a = document.querySelector('.kv-sin-internet'); return a && a.getClientRects().length > 0 && "
                "{texto: a.textContent, rol: a.getAttribute('role')}", limite=20, que="el aviso sin internet")
            self.assertIn("Sin internet: usando tu catálogo guardado y las canciones ya descargadas.", aviso["texto"])
            self.assertEqual(aviso["rol"], "status")
            sesion.guardar_vista("catalogo-sin-internet.png")

            # Reintentar with the server still gone keeps the copy and the notice.
            boton = sesion.buscar(".kv-sin-internet button")
            sesion.clic(boton)
            e = sesion.esperar_script(
                f"const e = (() => {{ {ESTADO} }})(); return e && !e.cargando && e.aviso ? e : null",
                limite=30, que="la recarga sin servidor")
            self.assertEqual(len(e["pistas"]), 30)
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
