"""The operator panel's commands from the real window, against the fake account server: each
command called through the bridge reaches the server with its body in key order, calls of one
command reach it in the order they were made while the window keeps answering, and the
favourite star of a server track toggles the favourite on the server and shows the list the
server answers."""
import json
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

# Three calls of one command made at once, then a quick command: the quick one answers while
# the first call still waits on the server (the window is not held), and the calls settle in
# the order they were made.
RAFAGA = """const [sesion, listo] = arguments;
const rk = window.__rk;
const hechas = [];
const orden = ['play_pause', 'next', 'volume'].map((command, i) =>
  rk.invoke('ondal_comando', {value: 20 + i, sesion, command}).then(
    () => hechas.push(command), (e) => hechas.push(command + ': ' + String(e))));
rk.invoke('ajustes_leer').then(() => {
  const antes = hechas.slice();
  Promise.all(orden).then(() => listo({antes, hechas}));
}, (e) => listo(String(e)));"""

# The page's heartbeat, with its registration: the page sends one at once and every 30 s when
# its settings hold an account, as they do when its own read of them at start comes after the
# test's save. It is none of the panel's commands.
LATIDO = {"/api/cantarel/equipos/latido", "/api/cantarel/equipos/registrar"}

ESTRELLAS = """return Array.from(document.querySelectorAll('#pantalla-cantarel li[data-fila]')).map((li) => {
  const b = li.querySelector('.kv-estrella');
  return [li.querySelector('.kv-fila-titulo-texto').textContent, b ? b.getAttribute('aria-pressed') : null];
});"""


class ComandosDelPanel(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.falsa = arnes.CuentaFalsa()

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def test_cada_comando_llega_con_su_cuerpo_en_orden_de_claves(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            ajustes = sesion.invocar("ajustes_leer")["value"]
            # Local music: of what the page asks the server by itself only the heartbeat is left,
            # which is told apart below.
            ajustes.update(arnes.ajustes_cuenta(self.falsa, servidor=self.falsa.base + "/", fuente="local"))
            self.assertTrue(sesion.invocar("ajustes_guardar", {"ajustes": ajustes})["ok"])
            r = sesion.invocar("equipo_latido", {"metricas": {}})
            self.assertTrue(r["ok"], r)
            equipo = r["value"]["sesion"]
            pista = self.falsa.control("GET", "/catalogo")[0]["path"]
            self.falsa.control("DELETE", "/registro")

            # (command, arguments as the page may order them, method, path, query or body)
            casos = [
                ("ondal_control", {}, "GET", "/api/cantarel/control", "token=token-bar"),
                ("ondal_historial", {"orden": "newest", "periodo": "7"}, "GET", "/api/cantarel/historial",
                 "token=token-bar&periodo=7&orden=newest"),
                ("ondal_guardar_control",
                 {"umbralBajo": 12, "mantenimiento": True, "anuncioActivo": True, "anuncio": " 2×1 en cubetas "},
                 "POST", "/api/cantarel/control",
                 '{"anuncio":" 2×1 en cubetas ","anuncio_activo":true,"mantenimiento":true,'
                 '"token":"token-bar","umbral_bajo":12}'),
                ("ondal_bloquear", {"title": "Tema vetado"}, "POST", "/api/cantarel/bloquear",
                 '{"title":"Tema vetado","token":"token-bar"}'),
                ("ondal_favorito", {"path": pista}, "POST", "/api/cantarel/favorito",
                 json.dumps({"path": pista, "token": "token-bar"}, separators=(",", ":"), ensure_ascii=False)),
                ("ondal_comando", {"value": 50, "sesion": equipo, "command": "next"}, "POST",
                 "/api/cantarel/equipos/comando",
                 f'{{"command":"next","sesion":"{equipo}","token":"token-bar","value":50}}'),
                ("ondal_comando", {"value": 30, "command": "volume", "sesion": None}, "POST",
                 "/api/cantarel/comando", '{"command":"volume","token":"token-bar","value":30}'),
                ("ondal_equipos", {}, "GET", "/api/cantarel/equipos", "token=token-bar"),
            ]
            respuestas = {}
            for cmd, args, metodo, ruta, esperado in casos:
                with self.subTest(cmd=cmd, ruta=ruta):
                    self.falsa.control("DELETE", "/registro")
                    r = sesion.invocar(cmd, args)
                    self.assertTrue(r["ok"], r)
                    respuestas[ruta] = r["value"]
                    vistas = [v for v in self.falsa.registro("/api/cantarel/") if v["ruta"] not in LATIDO]
                    self.assertEqual([(v["metodo"], v["ruta"]) for v in vistas], [(metodo, ruta)])
                    self.assertEqual(vistas[0]["consulta" if metodo == "GET" else "cuerpo"], esperado)

            # The answers are the server's state after each change.
            self.assertEqual([b["title"] for b in respuestas["/api/cantarel/bloquear"]], ["Tema vetado"])
            self.assertEqual(respuestas["/api/cantarel/favorito"], [pista])
            self.assertIsNone(respuestas["/api/cantarel/equipos/comando"])
            self.assertEqual([s["id"] for s in respuestas["/api/cantarel/equipos"]["sesiones"]], [equipo])
            guardada = self.falsa.cuenta()
            self.assertEqual((guardada["anuncio"], guardada["mantenimiento"], guardada["umbralBajo"]),
                             (" 2×1 en cubetas ", True, 12))
            # The unblock takes the id the block answered.
            bloqueo = respuestas["/api/cantarel/bloquear"][0]["id"]
            self.falsa.control("DELETE", "/registro")
            self.assertEqual(sesion.invocar("ondal_desbloquear", {"id": bloqueo}), {"ok": True, "value": []})
            self.assertEqual(self.falsa.registro("/api/cantarel/desbloquear")[0]["cuerpo"],
                             f'{{"id":{bloqueo},"token":"token-bar"}}')

            # Calls of one command stay in the order they were made, even when the first one is
            # slow; the window answers meanwhile.
            self.falsa.control("DELETE", "/registro")
            self.falsa.regla(ruta="/api/cantarel/equipos/comando", retraso_ms=2500)
            r = sesion.ejecutar_async(RAFAGA, equipo)
            self.assertEqual(r, {"antes": [], "hechas": ["play_pause", "next", "volume"]})
            enviados = [v["json"] for v in self.falsa.registro("/api/cantarel/equipos/comando")]
            self.assertEqual([(c["command"], c["value"]) for c in enviados],
                             [("play_pause", 20), ("next", 21), ("volume", 22)])
        finally:
            sesion.cerrar()

    def test_la_estrella_alterna_el_favorito_en_el_servidor(self):
        self.falsa.sembrar(catalogo={"n": 6})
        pistas = self.falsa.control("GET", "/catalogo")
        ruta = {p["title"]: p["path"] for p in pistas}
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa))
        sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            filas = sesion.esperar_script(
                f"const f = (() => {{ {ESTRELLAS} }})(); return f.length === {len(pistas)} && f;",
                60, "las canciones del servidor con su estrella")
            self.assertEqual({pressed for _, pressed in filas}, {"false"})
            primera, otra = filas[0][0], filas[2][0]
            # A favourite added elsewhere (another jukebox of the account): the page learns it
            # from the star's answer, which is the whole list.
            self.falsa.sembrar(favoritos=[{"usuario": "bar", "path": ruta[otra]}])

            def estrellas():
                return dict(sesion.ejecutar(ESTRELLAS))

            boton = sesion.buscar("#pantalla-cantarel li[data-fila] .kv-estrella")
            sesion.clic(boton)
            arnes.esperar(lambda: estrellas()[primera] == "true", 20, 0.2, "la estrella encendida")
            self.assertEqual(self.falsa.cuenta()["favoritos"], [ruta[otra], ruta[primera]])
            self.assertEqual({t for t, p in estrellas().items() if p == "true"}, {primera, otra})

            sesion.clic(sesion.buscar("#pantalla-cantarel li[data-fila] .kv-estrella"))
            arnes.esperar(lambda: estrellas()[primera] == "false", 20, 0.2, "la estrella apagada")
            self.assertEqual(self.falsa.cuenta()["favoritos"], [ruta[otra]])
            self.assertEqual({t for t, p in estrellas().items() if p == "true"}, {otra})
            enviados = [v["json"]["path"] for v in self.falsa.registro("/api/cantarel/favorito")]
            self.assertEqual(enviados, [ruta[primera], ruta[primera]])
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
