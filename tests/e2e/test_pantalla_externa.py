"""The external screen in the real program on a display with two monitors: the settings card
opens the window "pantalla" full screen on the second monitor, a video played from the jukebox
view plays there muted and in step, a karaoke pair draws its graphics, Escape on the external
screen closes it, and closing "main" closes it too. Screenshots of the second monitor are saved
as artifacts."""
import json
import os
import time
import unittest

import arnes
from arnes import ABAJO, ARRIBA, ENTER, TAB, ESCAPE
import cdg_sintetico

TITULO_VIDEO = "RukCantarel · Video"
SEGUNDA = "DUMMY1:1280,0"
# The Part's tolerance plus what reading two windows one after the other may add.
TOLERANCIA = 0.45
MARGEN_MEDIDA = 0.15

pantalla = None


def setUpModule():
    global pantalla
    pantalla = arnes.PantallaDoble()


def tearDownModule():
    if pantalla:
        pantalla.cerrar()


class PantallaExterna(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = arnes.Hogar()
        musica = cls.hogar.carpeta("Música del bar")
        arnes.ffmpeg("-f", "lavfi", "-i", "testsrc2=size=480x270:rate=25", "-f", "lavfi", "-i",
                     "sine=frequency=600:duration=40", "-t", "40", "-c:v", "libx264", "-preset", "ultrafast",
                     "-g", "25",
                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-metadata", "title=Video musical",
                     os.path.join(musica, "Video musical.mp4"))
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=frequency=500:duration=40", "-c:a", "libmp3lame", "-metadata",
                     "title=Karaoke de prueba", os.path.join(musica, "Karaoke de prueba.mp3"))
        cdg_sintetico.escribir(os.path.join(musica, "Karaoke de prueba.cdg"), 40)
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=frequency=400:duration=20", "-c:a", "libmp3lame", "-metadata",
                     "title=Canción sola", os.path.join(musica, "Canción sola.mp3"))
        cls.config = cls.hogar.config_programa()
        cls.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "logoVideo": "inf-izq", "volumen": 0.5})

    @classmethod
    def tearDownClass(cls):
        cls.hogar.borrar()

    # ---- helpers ----
    def en(self, handle, script, *args):
        self.sesion.cambiar_a(handle)
        return self.sesion.ejecutar(script, *args)

    def principal(self, script, *args):
        return self.en(self.main, script, *args)

    def externa(self, script, *args):
        return self.en(self.pantalla_handle, script, *args)

    def vista(self):
        return self.principal(arnes.guion_rockola("return {ajustes: !!document.querySelector('#vista-ajustes')};"))

    def esperar_vista(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def ventana_video(self):
        salida = pantalla.x("xdotool", "search", "--onlyvisible", "--name", f"^{TITULO_VIDEO}$",
                            comprobar=False).split()
        return salida[0] if salida else None

    def abrir_tarjeta(self):
        self.sesion.cambiar_a(self.main)
        if self.vista()["ajustes"]:
            self.sesion.clic(self.sesion.buscar("#aj-nav-pantallas"))
        else:
            arnes.centro_abrir(self.sesion, "pantallas")
        return self.sesion.esperar_script(
            """const s = document.querySelector('#pe-salida');
               return s && s.options.length > 1 && document.querySelector('#pe-actualizar').getAttribute('aria-disabled') !== 'true' &&
                      {opciones: [...s.options].map(o => [o.textContent, o.disabled]), valor: s.value,
                       estado: document.querySelector('#pe-estado').textContent};""", 15, "la lista de pantallas")

    def estado_tarjeta(self):
        return self.principal("""return {estado: document.querySelector('#pe-estado').textContent,
            aviso: (document.querySelector('#tarjeta-pantalla-externa .aj-mensaje') || {}).textContent || null};""")

    def cerrar_ajustes(self):
        self.sesion.pulsar(ESCAPE)
        self.esperar_vista(lambda v: not v["ajustes"], "la rockola de vuelta")

    def tocar(self, titulo):
        v = self.esperar_vista(lambda v: titulo in v["titulos"], f"«{titulo}» en la lista", 30)
        destino = v["titulos"].index(titulo)
        paso = ABAJO if destino > v["seleccion"] else ARRIBA
        self.sesion.pulsar(*[paso] * abs(destino - v["seleccion"]))
        self.esperar_vista(lambda v: v["seleccion"] == destino, f"«{titulo}» elegida")
        self.sesion.pulsar(ENTER)
        self.esperar_vista(lambda v: v["dialogo"] == "Reproducir canción", "la confirmación")
        self.sesion.pulsar(TAB, ENTER)
        return self.esperar_vista(lambda v: v["dialogo"] is None and not v["pausado"] and v["tiempo"] > 0.5,
                                  f"«{titulo}» sonando", 30)

    def desfase(self):
        """Position of the external screen minus the main window's as it is heard (its media element
        hands its sound on ahead of the speakers), both taken at one instant."""
        t, ahora, pausado = self.principal(
            "const m = document.querySelector('video.kv-motor-audio');"
            "return [window.__rkReproductor.oido(), Date.now(), m.paused];")
        t2, ahora2, = self.externa(
            "const v = document.querySelector('video.salida-medio'); return [v.currentTime, Date.now()];")
        return t2 - (t + (0 if pausado else (ahora2 - ahora) / 1000))

    def estado_externa(self):
        """The external screen as the tests read it; its waiting title as a person reads it: a title
        that came with a projection message carries soft hyphens where a long word may break."""
        return self.externa(
            """const v = document.querySelector('video.salida-medio');
               const c = document.querySelector('canvas.salida-karaoke');
               const logo = document.querySelector('img.salida-logo');
               const espera = document.querySelector('.salida-espera h1');
               return {src: v.getAttribute('src') || '', muted: v.muted, pausado: v.paused, tiempo: v.currentTime,
                       videoVisible: !v.classList.contains('oculto'), lienzoVisible: !c.classList.contains('oculto'),
                       espera: espera ? espera.textContent.replace(/\u00ad/g, '') || null : null,
                       logo: logo && logo.className, agente: navigator.userAgent};""")

    def colores_lienzo(self):
        """Pixels of the karaoke canvas by colour, the most frequent first."""
        return self.externa(
            """const c = document.querySelector('canvas.salida-karaoke');
               const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
               const n = new Map();
               for (let i = 0; i < d.length; i += 4) {
                 const k = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
                 n.set(k, (n.get(k) || 0) + 1);
               }
               return [...n.entries()].sort((a, b) => b[1] - a[1]);""")

    # ---- the test ----
    def test_tarjeta_video_karaoke_escape_y_cierre(self):
        self.sesion = arnes.Sesion(pantalla, self.hogar, arnes.PROGRAMA)
        try:
            self.main = self.sesion._pedir("GET", "/window", sesion=True)
            self.esperar_vista(lambda v: len(v["titulos"]) == 3, "las tres pistas", 60)

            # The card lists both monitors, the jukebox's own disabled, and picks the other.
            tarjeta = self.abrir_tarjeta()
            self.assertEqual(tarjeta["opciones"], [
                ["Selecciona una pantalla", False],
                ["DUMMY0 · 1280 × 1024 (pantalla de la cantarel)", True],
                ["DUMMY1 · 1280 × 720", False],
            ])
            self.assertEqual((tarjeta["valor"], tarjeta["estado"]), (SEGUNDA, "Ventana cerrada"))
            self.sesion.clic(self.sesion.buscar("#pe-abrir"))
            e = arnes.esperar_estado(self.estado_tarjeta, lambda e: e["aviso"], 20, 0.2, "el aviso de la tarjeta")
            self.assertEqual(e, {"estado": "Ventana abierta", "aviso": " Ventana de video abierta. Vuelve al catálogo "
                                 "para elegir canciones; el audio sale de este equipo."})
            with open(os.path.join(self.config, "ajustes.json")) as f:
                self.assertEqual(json.load(f)["pantallaExterna"], SEGUNDA)

            # Full screen on the second monitor, and the focus back on the jukebox.
            xid = arnes.esperar(self.ventana_video, 10, 0.2, "la ventana de video")

            def geometria():
                g = pantalla.x("xdotool", "getwindowgeometry", xid)
                return "Position: 1280,0" in g and "Geometry: 1280x720" in g and g
            arnes.esperar(geometria, 10, 0.2, "la ventana de video en el segundo monitor")
            self.assertIn("_NET_WM_STATE_FULLSCREEN", pantalla.x("xprop", "-id", xid, "_NET_WM_STATE"))
            principal_xid = arnes.ventana_x(pantalla)
            arnes.esperar(lambda: pantalla.x("xdotool", "getactivewindow", comprobar=False).strip() == principal_xid,
                          10, 0.2, "el foco de vuelta en la rockola")
            handles = arnes.esperar(lambda: len(self.sesion.ventanas()) == 2 and self.sesion.ventanas(), 10, 0.2,
                                    "la ventana de video en la sesión")
            self.pantalla_handle = [h for h in handles if h != self.main][0]
            arnes.esperar(lambda: self.externa("return !!document.querySelector('.salida-video')"), 15, 0.2,
                          "la página de la pantalla externa")
            # Waiting for a song: the product's name, first the page's own and then the one each
            # projection message brings.
            e = arnes.esperar_estado(self.estado_externa, lambda e: e["espera"] == "RukCantarel", 15, 0.2,
                                     "la pantalla externa esperando una canción")
            self.assertIn("RukCantarel/1.1 (external display)", e["agente"])
            self.sesion.cambiar_a(self.main)
            self.cerrar_ajustes()

            # A music video: muted copy, visible, in step; it follows a seek and a pause.
            self.tocar("Video musical")
            e = arnes.esperar_estado(self.estado_externa, lambda e: e["videoVisible"] and not e["pausado"]
                                     and e["tiempo"] > 0.5, 20, 0.2, "el video en la pantalla externa")
            self.assertTrue(e["muted"])
            self.assertFalse(e["lienzoVisible"])
            self.assertIsNone(e["espera"])
            self.assertEqual(e["logo"], "salida-logo inf-izq")
            time.sleep(1.0)
            desfases = []
            for _ in range(8):
                desfases.append(self.desfase())
                time.sleep(0.4)
            print(f"\ndesfase de la pantalla externa (s): {', '.join(f'{d:+.3f}' for d in desfases)}")
            self.assertLess(max(abs(d) for d in desfases), TOLERANCIA + MARGEN_MEDIDA, desfases)
            time.sleep(1.5)
            pantalla.captura_segunda("pantalla-externa-video.png")

            self.principal("document.querySelector('video.kv-motor-audio').currentTime = 25;")
            arnes.esperar(lambda: abs(self.desfase()) < TOLERANCIA + MARGEN_MEDIDA and
                          self.estado_externa()["tiempo"] > 24, 5, 0.1, "la pantalla externa tras el salto")
            self.principal("document.querySelector('video.kv-motor-audio').pause();")
            arnes.esperar_estado(self.estado_externa, lambda e: e["pausado"], 5, 0.1, "la pantalla externa en pausa")
            self.assertLess(abs(self.desfase()), TOLERANCIA + MARGEN_MEDIDA)
            self.principal("document.querySelector('video.kv-motor-audio').play();")
            arnes.esperar(lambda: not self.estado_externa()["pausado"], 5, 0.1, "la pantalla externa otra vez")

            # A karaoke pair: the canvas shows, the video hides, the graphics are drawn.
            self.sesion.cambiar_a(self.main)
            self.tocar("Karaoke de prueba")
            arnes.esperar_estado(self.estado_externa, lambda e: e["lienzoVisible"] and not e["videoVisible"]
                                 and e["src"].endswith(".mp3"), 20, 0.2, "el karaoke en la pantalla externa")

            def graficos():
                colores = self.colores_lienzo()
                dibujados = {c for c, n in colores if n >= 200}
                # background (0,0,4), border (0,3,8) and the lyrics' white or yellow
                letras = {0xffffff, 0xffcc00} & dibujados
                return len(dibujados) >= 3 and letras and colores
            colores = arnes.esperar(graficos, 15, 0.3, "los gráficos del karaoke")
            self.assertNotEqual(colores[0][0], 0x000000)
            time.sleep(1.0)
            pantalla.captura_segunda("pantalla-externa-karaoke.png")

            # Escape on the external screen closes it; the card sees it within its poll.
            pantalla.x("xdotool", "windowactivate", "--sync", xid)
            arnes.esperar(lambda: pantalla.x("xdotool", "getactivewindow", comprobar=False).strip() == xid, 10, 0.2,
                          "el foco en la pantalla externa")
            pantalla.x("xdotool", "key", "Escape")
            arnes.esperar(lambda: self.ventana_video() is None, 10, 0.2, "la ventana de video cerrada con Escape")
            arnes.esperar(lambda: len(self.sesion.ventanas()) == 1, 10, 0.2, "una sola ventana en la sesión")
            self.abrir_tarjeta()
            arnes.esperar(lambda: self.estado_tarjeta()["estado"] == "Ventana cerrada", 5, 0.2,
                          "la tarjeta con la ventana cerrada")

            # Open again, then close "main": the external screen goes with it and the process ends.
            self.sesion.clic(self.sesion.buscar("#pe-abrir"))
            xid = arnes.esperar(self.ventana_video, 10, 0.2, "la ventana de video otra vez")
            pid = int(pantalla.x("xdotool", "getwindowpid", principal_xid).strip())
            pantalla.x("wmctrl", "-i", "-c", hex(int(principal_xid)))
            arnes.esperar(lambda: self.ventana_video() is None, 15, 0.2, "la ventana de video cerrada con main")
            arnes.esperar_fin(pid)
        finally:
            self.sesion.cerrar()


class PantallaExternaTrasUnaCaida(unittest.TestCase):
    """The external screen open when the jukebox's window falls (SIGSEGV) opens again by itself,
    full screen on its monitor, in the window that comes back."""

    def test_la_pantalla_externa_vuelve_a_abrirse(self):
        hogar = arnes.Hogar()
        self.addCleanup(hogar.borrar)
        musica = hogar.carpeta("Música")
        arnes.ffmpeg("-f", "lavfi", "-i", "sine=frequency=450:duration=30", "-c:a", "libmp3lame", "-metadata",
                     "title=Canción sola", os.path.join(musica, "Canción sola.mp3"))
        hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "pantallaExterna": SEGUNDA,
                                "portadaReposoSegundos": 0})
        programa = arnes.ProgramaInspeccionado(pantalla, hogar, registro=os.path.join(hogar.raiz, "programa.log"))
        self.addCleanup(programa.cerrar)

        def video():
            ids = pantalla.x("xdotool", "search", "--onlyvisible", "--name", f"^{TITULO_VIDEO}$",
                             comprobar=False).split()
            return ids[0] if ids else None

        def en_la_segunda(xid):
            g = pantalla.x("xdotool", "getwindowgeometry", xid, comprobar=False)
            return ("Position: 1280,0" in g and "Geometry: 1280x720" in g
                    and "_NET_WM_STATE_FULLSCREEN" in pantalla.x("xprop", "-id", xid, "_NET_WM_STATE", comprobar=False))

        def abierta_en_disco():
            return hogar.sesion_en_disco().get("pantalla") is True

        s = programa.sesion(60)
        s.esperar_script("return !!document.querySelector('#pantalla-cantarel .kv-fila')", 60, "la rockola")
        arnes.centro_abrir(s, "pantallas")
        s.esperar_script(f"""const e = document.querySelector('#pe-salida');
            return e && e.value === {json.dumps(SEGUNDA)} &&
                   document.querySelector('#pe-actualizar').getAttribute('aria-disabled') !== 'true';""",
                         20, "la tarjeta con la segunda pantalla elegida")
        s.clic(s.buscar("#pe-abrir"))
        antes = arnes.esperar(video, 15, 0.2, "la ventana de video")
        arnes.esperar(lambda: en_la_segunda(antes), 10, 0.2, "la ventana de video en el segundo monitor")
        arnes.esperar(abierta_en_disco, 10, 0.1, "la pantalla externa anotada en el disco")

        programa.tumbar_ventana()
        arnes.esperar(lambda: video() != antes or None, 15, 0.1, "la ventana de video ida con la caída")
        despues = arnes.esperar(video, 60, 0.2, "la ventana de video de vuelta")
        arnes.esperar(lambda: en_la_segunda(despues), 15, 0.2, "la ventana de video de vuelta en el segundo monitor")
        self.assertIn("La rockola se cerró por un fallo", programa.leer(
            "const a = document.querySelector('.kv-aviso-archivos-apartados'); return a && a.textContent") or "")
        pantalla.captura_segunda("pantalla-externa-tras-caida.png")


if __name__ == "__main__":
    unittest.main()
