"""The command bridge, channels, events, grants and the opener, through the real web view."""
import os
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class Puente(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar, arnes.PROGRAMA_PRUEBA))

    def test_ida_y_vuelta(self):
        casos = [
            ("prueba_eco", {"valor": {"a": [1, 2.5, "ñandú"], "b": None}},
             {"ok": True, "value": {"a": [1, 2.5, "ñandú"], "b": None}}),
            ("prueba_error", {}, {"ok": False, "error": "No se pudo: prueba"}),
            ("no_existe", {}, {"ok": False, "error": "Command no_existe not found"}),
            ("plugin:app|version", {}, {"ok": True, "value": arnes.VERSION}),
            ("plugin:app|name", {}, {"ok": True, "value": "RukCantarel"}),
            ("plugin:event|listen", {}, {"ok": False, "error":
             "invalid args `event` for command `listen`: command listen missing required key event"}),
            ("plugin:opener|open_url", {"url": "file:///etc/passwd"},
             {"ok": False, "error": "Command plugin:opener|open_url not allowed by ACL"}),
        ]
        for cmd, args, esperado in casos:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.sesion.invocar(cmd, args), esperado)

    def test_respuestas_grandes_y_a_la_vez(self):
        # Big answers take another way through WebKit than small ones: each call still gets its
        # own value whole (accents, a character beyond the basic plane), errors stay plain text.
        r = self.sesion.ejecutar_async(
            """const listo = arguments[0];
               const texto = (n) => 'Canción ñandú 🎵 ' + n + ' '.repeat(40);
               const grande = (n) => Array.from({length: 3000}, (_, i) => ({t: texto(n), i}));
               const eco = (n) => window.__rk.invoke('prueba_eco', {valor: grande(n)});
               Promise.allSettled([
                 eco(1), window.__rk.invoke('prueba_grande', {bytes: 300000}), eco(2),
                 window.__rk.invoke('prueba_error', {}), window.__rk.invoke('prueba_eco', {valor: 'é'}), eco(3),
                 window.__rk.invoke('prueba_grande', {bytes: 2500000}),
               ]).then((rs) => listo(rs.map((x, k) => {
                 if (x.status === 'rejected') return {error: String(x.reason)};
                 const v = x.value;
                 if (k === 1 || k === 6) return {pistas: v.pistas.length, titulo: v.pistas[7].titulo, json: JSON.stringify(v).length};
                 if (!Array.isArray(v)) return {valor: v};
                 return {largo: v.length, bien: v.every((e, i) => e.i === i && e.t === texto([1, 0, 2, 0, 0, 3][k])),
                         json: JSON.stringify(v).length};
               })));""")
        self.assertEqual([x.get("error") for x in r], [None, None, None, "No se pudo: prueba", None, None, None])
        for k in (0, 2, 5):
            self.assertEqual(r[k]["largo"], 3000)
            self.assertTrue(r[k]["bien"], k)
            self.assertGreater(r[k]["json"], 128 * 1024)
        self.assertEqual(r[1]["titulo"], "Canción número 7 (versión año 1967)")
        self.assertGreater(r[1]["json"], 250000)
        self.assertEqual(r[4], {"valor": "é"})
        # The biggest crosses in parts, joined whole and in order.
        self.assertEqual(r[6]["titulo"], "Canción número 7 (versión año 1967)")
        self.assertGreater(r[6]["json"], 2_400_000)
        self.assertGreater(r[6]["pistas"], 5000)

    def test_sin_clave_de_la_ventana_se_rechaza(self):
        # The envelope comes as the text of a refusal, as every answer does.
        r = self.sesion.ejecutar_async(
            """const listo = arguments[0];
               window.webkit.messageHandlers.rk.postMessage({cmd: 'prueba_eco', args: {valor: 1}})
                 .then(r => r, e => e.message).then(t => listo(JSON.parse(t)));""")
        self.assertEqual(r, {"ok": False, "error": "Command prueba_eco not allowed by ACL"})

    def test_canal_desde_varios_hilos_llega_completo_y_en_orden(self):
        r = self.sesion.ejecutar_async(
            """const listo = arguments[0];
               const recibidos = [];
               const canal = new window.__rk.Channel(m => recibidos.push(m));
               window.__rk.invoke('prueba_canal', {onProgress: canal, hilos: 8, mensajes: 250})
                 .then(total => {
                   const espera = () => recibidos.length >= total ? listo({total, recibidos})
                                                                  : setTimeout(espera, 20);
                   espera();
                 }, e => listo({error: String(e)}));""")
        self.assertNotIn("error", r)
        self.assertEqual(len(r["recibidos"]), 2000)
        ultimo = {}
        for m in r["recibidos"]:
            self.assertGreater(m["n"], ultimo.get(m["hilo"], -1), m)
            ultimo[m["hilo"]] = m["n"]
        self.assertEqual(ultimo, {h: 249 for h in range(8)})

    def test_canal_mal_formado(self):
        r = self.sesion.invocar("prueba_canal", {"onProgress": "__CHANNEL__:abc"})
        self.assertEqual(r["error"], "invalid channel value `__CHANNEL__:abc`, expected a string "
                                     "in the `__CHANNEL__:ID` format")

    def test_evento_desde_un_hilo_llega_a_la_pagina(self):
        r = self.sesion.ejecutar_async(
            """const listo = arguments[0];
               window.__rk.listen('prueba-hilo', e => listo(e)).then(() =>
                 window.__rk.invoke('prueba_evento', {evento: 'prueba-hilo'}));""")
        self.assertEqual(r, {"event": "prueba-hilo", "payload": {"desde": "hilo"}})

    def test_enlace_externo_va_al_escritorio(self):
        self.sesion.ejecutar(
            """const a = document.createElement('a');
               a.id = 'externo'; a.href = 'https://example.invalid/ayuda'; a.target = '_blank';
               a.textContent = 'Ayuda'; a.style = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:30px';
               document.body.appendChild(a);""")
        self.sesion.clic(self.sesion.buscar("#externo"))
        self.assertEqual(self.hogar.abiertos(10), ["https://example.invalid/ayuda"])
        self.assertEqual(self.sesion.url(), "rukcantarel://app/index.html")

    def test_confirm_usa_un_cuadro_nativo(self):
        antes = set(pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".", comprobar=False).split())
        self.sesion.ejecutar("""window.__respuesta = 'pendiente';
            window.confirm('¿Borrar la lista?').then(r => { window.__respuesta = r; });""")
        nueva = arnes.esperar(lambda: set(pantalla.x("xdotool", "search", "--onlyvisible", "--name", ".",
                                                     comprobar=False).split()) - antes or None,
                              10, que="el cuadro de confirmación")
        dialogo = sorted(nueva)[0]
        self.assertEqual(self.sesion.ejecutar("return window.__respuesta"), "pendiente")
        # Closing the box counts as "Cancel".
        pantalla.x("wmctrl", "-i", "-c", hex(int(dialogo)))
        self.assertIs(self.sesion.esperar_script(
            "return window.__respuesta === 'pendiente' ? null : {r: window.__respuesta}", 10)["r"], False)

    def test_pantalla_solo_eventos_y_cerrarse(self):
        r = self.sesion.invocar("plugin:webview|create_webview_window",
                                {"label": "pantalla", "options": {
                                    "url": "index.html?pantalla=1", "title": "RukCantarel pantalla",
                                    "width": 640, "height": 360, "decorations": False, "focus": False}})
        self.assertTrue(r["ok"], r)
        principal = self.sesion._pedir("GET", "/window", sesion=True)
        try:
            handles = arnes.esperar(lambda: len(self.sesion.ventanas()) > 1 and self.sesion.ventanas(),
                                    10, que="la ventana pantalla")
            otra = [h for h in handles if h != principal][0]
            self.sesion.cambiar_a(otra)
            self.sesion.esperar_script("return !!window.__rk", que="la página de pantalla")
            self.assertEqual(self.sesion.ejecutar("return window.__rkVentana"), "pantalla")
            casos = [
                ("plugin:window|set_size", {"value": {"width": 10, "height": 10}},
                 "Command plugin:window|set_size not allowed by ACL"),
                ("plugin:window|set_position", {"value": {"x": 0, "y": 0}},
                 "Command plugin:window|set_position not allowed by ACL"),
                ("plugin:dialog|message", {"message": "x"}, "Command plugin:dialog|message not allowed by ACL"),
            ]
            for cmd, args, error in casos:
                with self.subTest(cmd=cmd):
                    self.assertEqual(self.sesion.invocar(cmd, args), {"ok": False, "error": error})
            self.assertEqual(self.sesion.invocar("plugin:event|emit", {"event": "x", "payload": 1}),
                             {"ok": True, "value": None})
            self.assertEqual(self.sesion.invocar("prueba_eco", {"valor": 3}), {"ok": True, "value": 3})
        finally:
            self.sesion.cambiar_a(principal)
            self.assertEqual(self.sesion.invocar("plugin:window|close", {"label": "pantalla"}),
                             {"ok": True, "value": None})
            arnes.esperar(lambda: len(self.sesion.ventanas()) == 1, 10, que="pantalla cerrada")


class ReglaDeVentanas(unittest.TestCase):
    def test_cerrar_main_cierra_pantalla_y_termina(self):
        hogar = self.enterContext(arnes.Hogar())
        sesion = self.enterContext(arnes.abrir_modulo(pantalla, hogar, arnes.PROGRAMA_PRUEBA))
        r = sesion.invocar("plugin:webview|create_webview_window",
                           {"label": "pantalla", "options": {"url": "index.html?pantalla=1",
                                                             "title": "Pantalla externa"}})
        self.assertTrue(r["ok"], r)
        arnes.ventana_x(pantalla, "Pantalla externa")
        pid = int(pantalla.x("xdotool", "getwindowpid", arnes.ventana_x(pantalla)).strip())
        # Closing "pantalla" alone leaves "main" running.
        sesion.invocar("plugin:window|close", {"label": "pantalla"})
        arnes.esperar(lambda: not pantalla.x("xdotool", "search", "--name", "^Pantalla externa$",
                                             comprobar=False).split(), 10, que="pantalla cerrada")
        self.assertTrue(os.path.exists(f"/proc/{pid}"))
        sesion.invocar("plugin:webview|create_webview_window",
                       {"label": "pantalla", "options": {"url": "index.html?pantalla=1",
                                                         "title": "Pantalla externa"}})
        arnes.ventana_x(pantalla, "Pantalla externa")
        pantalla.x("wmctrl", "-c", "RukCantarel")
        arnes.esperar_fin(pid, 15, "fin del proceso")


if __name__ == "__main__":
    unittest.main()
