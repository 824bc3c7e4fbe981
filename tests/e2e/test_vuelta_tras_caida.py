"""After a crash of the window (a SIGSEGV to the window's process, which the program's parent
starts again) the jukebox plays on as after a lost page: on the bar's account, a paid song with
two more queued comes back, the same song near where it was with the same queue, and it is not
charged again; the notice says what came back, once (a page lost later does not show it again),
in the jukebox's type and as a strip below its header, in the three skins at 1280 x 820 and
1920 x 1080 (screenshots in the artifacts folder). A song during which the window falls twice is
left behind for good and said, and so is one that loses the page once after the window fell
during it; the wait before it comes back is spent in view, the window
counting down on a screen of its own. The window put in full screen with F11 comes back full
screen from its first frame.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove. A page lost while a long queue
crosses to the program in parts comes back to the last whole session, not to an empty jukebox."""
import atexit
import json
import os
import time
import unittest

import arnes

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

# The first screen's notice as a guest meets it: its smallest type, whether it is a strip of the
# jukebox below the header, and every control of the jukebox (seen, not clipped away) it covers.
AVISO = """
const a = document.querySelector('.kv-aviso-archivos-apartados');
const kv = document.querySelector('#pantalla-cantarel');
if (!a || !kv) return null;
const letras = [...a.querySelectorAll('strong, p, button, kbd')].map((n) => parseFloat(getComputedStyle(n).fontSize));
const visible = (c, x, y) => {
  for (let p = c.parentElement; p; p = p.parentElement) {
    if (getComputedStyle(p).overflow === 'visible') continue;
    const r = p.getBoundingClientRect();
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) return false;
  }
  return x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
};
const tapados = [...kv.querySelectorAll('button, [role=tab], a[href], input, select')]
  .filter((c) => !a.contains(c))
  .filter((c) => {
    const r = c.getBoundingClientRect();
    const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    if (r.width === 0 || r.height === 0 || !visible(c, x, y)) return false;
    return a.contains(document.elementFromPoint(x, y));
  })
  .map((c) => (c.getAttribute('aria-label') || c.textContent).trim().slice(0, 40));
const marco = a.parentElement;
return {letra: Math.min(...letras), enMarco: marco.classList.contains('kv-marco'),
        tras: a.previousElementSibling && a.previousElementSibling.className, tapados,
        pestanas: [...kv.querySelectorAll('[role=tab]')].map((t) => t.textContent.trim()),
        ventana: [innerWidth, innerHeight], skin: kv.dataset.skin};
"""

# Run in the page: from now on a change of the queue that crosses in parts gets its first part to
# the program and no more (the page is lost before the rest leaves); window.__rkParte says once
# that part is answered. Then 1,200 songs are queued at once: more than one part's worth.
COLA_A_MEDIAS = """
const rk = window.webkit.messageHandlers.rk;
const enviar = rk.postMessage.bind(rk);
let primera = false;
rk.postMessage = (m) => {
  if (m && m.cmd === 'reproductor_cola') {
    if (primera) return new Promise(() => {});
    if (m.args.sigue) {
      primera = true;
      return enviar(m).finally(() => { window.__rkParte = true; });
    }
  }
  return enviar(m);
};
const r = window.__rkReproductor;
for (let i = 0; i < 1200; i++)
  r.encolar({id: 'x:' + i, titulo: 'Relleno ' + i, artista: 'Relleno', album: '', genero: '', duracion: 60,
             tipo: 'audio', origen: 'local', ruta: '/relleno/' + i + '.mp3', portada: null, cdg: null, tamano: 0,
             karaoke: false, categoria: 'Relleno'});
return r.estado().cola.length;
"""
VUELTA = "La rockola se cerró por un fallo y se volvió a abrir sola"
MALA = "../../<b>x</b>"


class TrasUnaCaida(arnes.PruebaTrasCaida):
    CATALOGO = {"n": 4, "videos": 0, "segundos": 150}
    pantalla = pantalla

    def setUp(self):
        super().setUp()
        self.sesion_json = os.path.join(self.hogar.config_programa(), "sesion.json")
        self.cola_json = os.path.join(self.hogar.config_programa(), "sesion-cola.json")

    # ---- helpers ----
    def archivo_de_la_cola(self):
        """The file that holds the queue: its own, or sesion.json when the queue is inside it."""
        return self.cola_json if os.path.exists(self.cola_json) else self.sesion_json

    def tocar_y_encolar_dos(self):
        """A guest plays the chosen song and queues the next two, with keys."""
        self.tocar_la_primera()
        for _ in range(2):
            self.encolar_la_siguiente()
        return self.esperar(lambda e: len(e["cola"]) == 3, "tres en la cola")

    def de_vuelta(self, que, limite=90):
        return self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5
                            and e["primerAviso"], que, limite)

    # ---- the tests ----
    def test_la_cancion_pagada_sigue_donde_iba_con_su_cola_y_dos_caidas_la_saltan(self):
        antes = self.tocar_y_encolar_dos()
        primera = antes["actual"]
        self.esperar(lambda e: e["tiempo"] > 12, "la primera a los 12 s")
        guardada = self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("tiempo", 0) > 10
                                      and len(d["reproductor"]["cola"]) == 3, "la sesión en el disco")["reproductor"]
        [ruta] = self.falsa.cobros_por_ruta()
        self.programa.tumbar_ventana()
        self.assertRegex(self.programa.log(), r"terminó por la señal SIGSEGV \(.*; 1 vez en 10 min\); "
                                              r"se vuelve a abrir en 0 s")

        e = self.de_vuelta("la misma canción sonando tras la caída")
        self.assertEqual((e["actual"], e["cola"], e["error"]), (primera, antes["cola"], None))
        self.assertGreaterEqual(e["tiempo"], guardada["tiempo"] - 1)
        self.assertIn(VUELTA, e["primerAviso"])
        self.assertIn(arnes.SIGUIO_DONDE_IBA, e["primerAviso"])
        # The song that played was not charged again, and the balance says so.
        self.esperar(lambda e: e["saldo"] == "99 créditos", "el saldo")
        self.assertEqual(self.falsa.cobros_por_ruta(), {ruta: {guardada["solicitud"]}})
        self.assertEqual(self.falsa.cuenta()["creditos"], 99)

        # It falls again during the same song: that song is left behind for good, and said.
        self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("retomadas") == 1, "la sesión retomada en el disco")
        self.programa.tumbar_ventana()
        self.assertIn("2 veces en 10 min); se vuelve a abrir en 5 s", self.programa.log())
        # The wait is spent in view: the window is back at once and counts down to its page.
        captura = arnes.ventana_captura(pantalla, "vuelta-espera.png", pausa=0.5)
        self.assertRegex(arnes.texto_ocr(captura), r"Vuelve en [1-5] ?s\b")
        e = self.de_vuelta("la siguiente sonando tras la segunda caída")
        self.assertEqual(e["cola"], antes["cola"])
        self.assertNotEqual(e["actual"], primera)
        self.assertIn(f"se saltó «{primera}» por si era la causa", e["primerAviso"])
        self.assertIn("Pasó 2 veces en los últimos 10 minutos", e["primerAviso"])
        cobros = arnes.esperar(lambda: len(c := self.falsa.cobros_por_ruta()) == 2 and c, 30, 0.2, "el cobro de la siguiente")
        self.assertEqual(cobros[ruta], {guardada["solicitud"]})
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)

    def test_una_pagina_perdida_tras_la_caida_salta_la_cancion_y_lo_dice(self):
        antes = self.tocar_y_encolar_dos()
        primera = antes["actual"]
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        self.esperar_disco(lambda d: len((d.get("reproductor") or {}).get("cola", [])) == 3, "la cola en el disco")
        [ruta] = self.falsa.cobros_por_ruta()
        self.programa.tumbar_ventana()
        self.de_vuelta("la misma canción tras la caída")
        self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("retomadas") == 1, "la sesión retomada en el disco")

        # The same song loses the page once: it is left behind, and the jukebox says which.
        self.programa.matar_paginas()
        e = self.esperar(lambda e: e["recuperacion"] and e["actual"] and e["actual"] != primera,
                         "la siguiente, con el aviso de la que se saltó", 90)
        self.assertIn(f"Se saltó «{primera}» por si era la causa", e["recuperacion"])
        self.assertEqual(e["cola"], antes["cola"])
        self.assertIsNone(e["primerAviso"])
        cobros = arnes.esperar(lambda: len(c := self.falsa.cobros_por_ruta()) == 2 and c, 30, 0.2, "el cobro de la siguiente")
        self.assertEqual(len(cobros[ruta]), 1)

    def test_una_pagina_perdida_mientras_cruza_una_cola_larga_vuelve_a_la_sesion_entera_de_antes(self):
        antes = self.tocar_y_encolar_dos()
        primera = antes["actual"]
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        self.esperar_disco(lambda d: len((d.get("reproductor") or {}).get("cola", [])) == 3, "la cola en el disco")
        s = self.programa.sesion()
        self.assertEqual(s.ejecutar(COLA_A_MEDIAS), 1203)
        arnes.esperar(lambda: s.ejecutar("return window.__rkParte === true"), 30, 0.05, "la primera parte en el programa")
        self.programa.matar_paginas()

        # The page that comes back plays on with the last whole session the program had: the three
        # songs (with at most the first filler, which may have crossed alone before the rest), never
        # nothing and never a queue cut at a part.
        e = self.esperar(lambda e: e["actual"] and e["sonando"] and not e["preparando"],
                         "la página de vuelta y sonando", 90)
        self.assertEqual((e["actual"], e["cola"][:3]), (primera, antes["cola"]), e)
        self.assertLessEqual(len(e["cola"]), 4, e["cola"])
        self.assertEqual(e["cola"][3:], ["Relleno 0"][:len(e["cola"]) - 3])
        # and goes on from it: its next change reaches the disk whole
        self.programa.sesion().ejecutar(
            "window.__rkReproductor.encolar({id: 'y:1', titulo: 'Otra', artista: 'Otra', album: '', genero: '',"
            " duracion: 60, tipo: 'audio', origen: 'local', ruta: '/relleno/y.mp3', portada: null, cdg: null,"
            " tamano: 0, karaoke: false, categoria: 'Otra'})")
        d = self.esperar_disco(lambda d: [p["titulo"] for p in (d.get("reproductor") or {}).get("cola", [])]
                               == e["cola"] + ["Otra"], "la cola de la página de vuelta en el disco")
        self.assertEqual(d["reproductor"]["cola"][d["reproductor"]["indice"]]["titulo"], primera)

    def test_una_sesion_cambiada_en_el_disco_no_se_retoma_ni_su_solicitud_llega_al_servidor(self):
        self.tocar_y_encolar_dos()
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        # Paused, the player writes nothing more: the file stays as it is changed here.
        self.programa.sesion().pulsar(" ")
        self.esperar(lambda e: not e["sonando"], "la pausa")
        self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("sonando") is False
                           and len(d["reproductor"].get("cola", [])) == 3, "la pausa en el disco")
        with open(self.sesion_json) as f:
            archivo = json.load(f)
        # A start that was not charged yet, with a request id the program never makes.
        archivo["reproductor"].update(solicitud=MALA, cobrada=False, sonando=True)
        with open(self.sesion_json, "w") as f:
            json.dump(archivo, f)
        cobros = self.falsa.cobros_por_ruta()
        self.programa.tumbar_ventana()

        e = self.esperar(lambda e: e["primerAviso"] and e["filas"] >= 4, "la rockola de vuelta", 90)
        self.assertEqual((e["cola"], e["actual"]), ([], None), e)
        self.assertIn("la cola de canciones empezó vacía", e["primerAviso"])
        time.sleep(3)
        self.assertEqual(self.falsa.cobros_por_ruta(), cobros)
        enviado = json.dumps(self.falsa.registro())
        self.assertNotIn("<b>x</b>", enviado, "la solicitud del archivo llegó al servidor")

    def test_la_posicion_no_vuelve_a_escribir_la_cola(self):
        self.tocar_y_encolar_dos()
        primera = self.esperar_disco(lambda d: len((d.get("reproductor") or {}).get("cola", [])) == 3,
                                     "la cola en el disco")["reproductor"]["tiempo"]
        archivo = self.archivo_de_la_cola()
        nodo = os.stat(archivo).st_ino
        # Three positions later (one every 2 s) the queue's file is the same one.
        self.esperar_disco(lambda d: (d.get("reproductor") or {}).get("tiempo", 0) > primera + 5,
                           "la posición en el disco")
        self.assertEqual(os.stat(archivo).st_ino, nodo,
                         f"{os.path.basename(archivo)} se volvió a escribir con cada posición")
        self.assertLess(os.path.getsize(self.sesion_json), 1024)

    def test_el_aviso_se_lee_no_tapa_nada_y_no_vuelve_con_una_pagina_perdida(self):
        self.tocar_y_encolar_dos()
        self.esperar_disco(lambda d: len((d.get("reproductor") or {}).get("cola", [])) == 3, "la cola en el disco")
        self.programa.tumbar_ventana()
        self.de_vuelta("la rockola de vuelta con su aviso")

        s = self.programa.sesion()
        for ancho, alto in ((1280, 820), (1920, 1080)):
            arnes.ventana_tamano(pantalla, s, ancho, alto)
            for skin in ("sotaval", "brindex", "quelmar"):
                with self.subTest(skin=skin, tamano=f"{ancho}x{alto}"):
                    arnes.skin_elegir(s, skin)
                    a = arnes.esperar(lambda: (v := s.ejecutar(AVISO)) and v["skin"] == skin and v, 20, 0.2,
                                      f"el aviso en {skin}")
                    self.assertEqual(a["ventana"], [ancho, alto])
                    self.assertGreaterEqual(a["letra"], 16, a)
                    self.assertTrue(a["enMarco"], a)
                    self.assertEqual(a["tapados"], [], a)
                    if skin != "brindex":
                        self.assertTrue(a["pestanas"], a)
                    arnes.ventana_captura(pantalla, f"aviso-vuelta-{skin}-{ancho}x{alto}.png")

        # The accept key closes it; a page lost afterwards plays on and does not say it again.
        pantalla.x("xdotool", "key", "Return")
        self.esperar(lambda e: e["primerAviso"] is None, "el aviso cerrado con aceptar", 10)
        self.programa.matar_paginas()
        e = self.esperar(lambda e: e["sonando"] and not e["preparando"] and e["tiempo"] > 0.5,
                         "la página de vuelta y sonando", 90)
        self.assertEqual(len(e["cola"]), 3)
        time.sleep(2)
        self.assertIsNone(self.estado()["primerAviso"])

    def test_la_pantalla_completa_vuelve_desde_el_primer_cuadro(self):
        self.esperar(lambda e: e["filas"] >= 4, "la rockola", 90)
        xid = arnes.ventana_x(pantalla)
        arnes.tecla_x(pantalla, "F11")
        arnes.esperar(lambda: "_NET_WM_STATE_FULLSCREEN" in pantalla.x("xprop", "-id", xid, "_NET_WM_STATE"), 10,
                      0.1, "la rockola en pantalla completa")
        self.esperar_disco(lambda d: d.get("pantallaCompleta") is True, "la pantalla completa en el disco")
        caida = self.programa.tumbar_ventana()

        # The window that comes back is full screen the first time it is seen (X may give it the
        # id the fallen one had: it is told by its process).
        def nueva():
            ids = pantalla.x("xdotool", "search", "--onlyvisible", "--name", "^RukCantarel$",
                             comprobar=False).split()
            return [i for i in ids
                    if pantalla.x("xdotool", "getwindowpid", i, comprobar=False).strip() not in ("", str(caida))]
        [otra] = arnes.esperar(nueva, 30, 0.01, "la ventana de vuelta")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", pantalla.x("xprop", "-id", otra, "_NET_WM_STATE"))
        e = self.esperar(lambda e: e["primerAviso"], "la rockola de vuelta", 90)
        self.assertIsNotNone(e)
        self.assertEqual(self.programa.sesion().ejecutar("return [innerWidth, innerHeight]"), [1960, 1200])
        arnes.ventana_captura(pantalla, "vuelta-pantalla-completa.png")


if __name__ == "__main__":
    unittest.main()
