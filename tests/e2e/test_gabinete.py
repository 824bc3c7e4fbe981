"""A cabinet with arrows and one button, in the real program: in each skin a guest plays a song,
puts one next (VIP) and queues another with the arrows and Enter alone (while a song plays,
the play confirmation offers the queue and VIP too), and each of the three songs plays in
turn. The confirmation opens on "Cancelar", only the button with the focus looks chosen, and
no button or line of it is cut at 1280 x 820 or 1920 x 1080. A cabinet whose operator gave
moving and accepting to keys of its own plays a song with those keys alone. Pictures of the
confirmation go to the artifacts folder."""
import atexit
import os
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, ESCAPE, IZQUIERDA

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

# Long enough that a song still plays while a loaded machine answers the keys; the test
# skips to the end of each song instead of waiting for it.
SEGUNDOS = 60

BIBLIOTECA = {
    ("Los Faroles del Puerto", "Cumbia"): ["Baile en el muelle", "Caracol dorado", "Marea de medianoche"],
    ("Amparo Vidal", "Bolero"): ["Luna de papel", "Tu nombre en la arena", "Ventanas de abril"],
}

# What the confirmation looks like: which button has the focus and which ones look filled.
VISTA = arnes.guion_rockola("""
return {
  rellenos: d ? [...d.querySelectorAll('button')].filter((b) => getComputedStyle(b).backgroundImage !== 'none')
                  .map((b) => b.textContent.trim()) : [],
  botones: d ? [...d.querySelectorAll('button')].map((b) => b.textContent.trim()) : [],
  // What of the confirmation does not fit: a button or line wider than its box, anything out
  // of the panel, a panel taller than the window or one that scrolls.
  recortes: d ? (() => {
    const caja = d.getBoundingClientRect();
    const fuera = (r) => r.left < caja.left - 0.5 || r.right > caja.right + 0.5 || r.top < caja.top - 0.5 ||
                         r.bottom > caja.bottom + 0.5;
    const partes = [...d.querySelectorAll('button, h2, p')].filter((n) => n.scrollWidth > n.clientWidth + 1 ||
                   fuera(n.getBoundingClientRect())).map((n) => n.textContent.trim());
    if (d.scrollHeight > d.clientHeight + 1 || caja.bottom > innerHeight || caja.top < 0) partes.push('panel');
    return partes;
  })() : []};
""")

# Every notice shown since the page loaded: each lasts a few seconds, so a slow read could
# miss one that was there.


class Gabinete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = arnes.Hogar()
        cls.musica = os.path.join(cls.hogar.raiz, "Música del bar")
        arnes.biblioteca_generar(cls.musica, BIBLIOTECA, segundos=SEGUNDOS)

    @classmethod
    def tearDownClass(cls):
        cls.hogar.borrar()

    def iniciar(self, **ajustes):
        # The idle screen stays off: on a busy machine it could cover the jukebox between keys.
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [self.musica], "volumen": 0.5,
                                     "portadaReposoSegundos": 0, **ajustes})
        self.sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(self.sesion.cerrar)
        self.esperar_vista(lambda v: v["elegida"] is not None, "la lista de la rockola", 60)
        self.sesion.ejecutar(arnes.OBSERVAR_AVISOS)
        arnes.ventana_tamano(pantalla, self.sesion, 1280, 820)

    def vista(self):
        return self.sesion.ejecutar(VISTA)

    def esperar_vista(self, condicion, que, limite=20):
        return arnes.esperar_estado(self.vista, condicion, limite, 0.1, que)

    def bajar(self, tecla=ABAJO):
        antes = self.vista()["seleccion"]
        self.sesion.pulsar(tecla)
        return self.esperar_vista(lambda v: v["seleccion"] == antes + 1, "la fila siguiente")["elegida"]

    def abrir_confirmacion(self, abrir, titulo, botones):
        """Opens a confirmation with the key `abrir` and checks that it offers `botones`, starts
        on "Cancelar" with only that button filled, and that nothing of it is cut."""
        self.sesion.pulsar(abrir)
        v = self.esperar_vista(lambda v: v["dialogo"] == titulo and v["foco"] == "Cancelar",
                               f"«{titulo}» con el foco en «Cancelar»")
        self.assertEqual(v["botones"], botones)
        self.assertEqual(v["rellenos"], ["Cancelar"])
        self.assertEqual(v["recortes"], [])
        return v

    def confirmar(self, abrir, titulo, flechas, boton, enter=ENTER, botones=None, captura=None):
        """Opens a confirmation with the key `abrir`, moves with the keys `flechas` to the
        button `boton` and presses it with `enter`; with `captura`, pictures of both focuses
        are saved under that name."""
        self.abrir_confirmacion(abrir, titulo, botones or ["Cancelar", boton])
        if captura:
            self.sesion.guardar_vista(f"{captura}-cancelar.png")
        self.sesion.pulsar(*flechas)
        v = self.esperar_vista(lambda v: v["foco"] == boton, f"el foco en «{boton}»")
        # The "yes" button looks chosen only now that it has the focus.
        self.assertEqual(v["rellenos"], [boton])
        self.assertEqual(v["recortes"], [])
        if captura:
            self.sesion.guardar_vista(f"{captura}-si.png")
        self.sesion.pulsar(enter)
        return self.esperar_vista(lambda v: v["dialogo"] is None, "la confirmación cerrada")

    def rebobinar(self):
        """Takes the playing song back to its start, so it still plays while a slow machine
        answers the next keys."""
        self.sesion.ejecutar("document.querySelector('video.kv-motor-audio').currentTime = 0;")

    def al_final(self):
        """Skips the playing song to its last second."""
        self.sesion.ejecutar("const m = document.querySelector('video.kv-motor-audio'); m.currentTime = m.duration - 1;")

    def sonando(self, titulo, limite=20):
        return self.esperar_vista(lambda v: v["pie"] == titulo and not v["pausado"] and v["tiempo"] > 0.3,
                                  f"«{titulo}» sonando", limite)

    def test_toca_da_prioridad_y_encola_con_flechas_y_enter_en_los_tres_skins(self):
        for skin in ("sotaval", "brindex", "quelmar"):
            with self.subTest(skin=skin):
                self.iniciar(skin=skin)
                try:
                    self.un_skin(skin)
                finally:
                    self.sesion.cerrar()

    def un_skin(self, skin):
        self.assertEqual(self.vista()["skin"], skin)
        # Play: Enter opens the confirmation on "Cancelar"; → reaches "Sí, reproducir".
        primera = self.vista()["elegida"]
        self.confirmar(ENTER, "Reproducir canción", [DERECHA], "Sí, reproducir",
                       captura=f"confirmar-{skin}-1280x820")
        self.sonando(primera)
        # While it plays, Enter on another song offers the queue and VIP as well.
        segunda = self.bajar()
        cuatro = ["Cancelar", "Sí, reproducir", "Sí, añadir a la cola", "Sí, dar prioridad VIP"]
        # Nothing of the four is cut in the big window either.
        arnes.ventana_tamano(pantalla, self.sesion, 1920, 1080)
        self.rebobinar()
        self.abrir_confirmacion(ENTER, "Reproducir canción", cuatro)
        self.sesion.guardar_vista(f"confirmar-{skin}-1920x1080-opciones.png")
        self.sesion.pulsar(ESCAPE)
        self.esperar_vista(lambda v: v["dialogo"] is None, "la confirmación cerrada")
        arnes.ventana_tamano(pantalla, self.sesion, 1280, 820)
        self.rebobinar()
        # VIP: ← round the buttons to the last, "Sí, dar prioridad VIP".
        self.confirmar(ENTER, "Reproducir canción", [IZQUIERDA], "Sí, dar prioridad VIP", botones=cuatro,
                       captura=f"confirmar-{skin}-1280x820-opciones")
        self.esperar_vista(lambda v: f"Prioridad VIP: {segunda} será la siguiente." in v["avisos"],
                           "el aviso de la prioridad")
        # Queue: the row after, then ↓ ↓ to "Sí, añadir a la cola".
        tercera = self.bajar()
        self.rebobinar()
        self.confirmar(ENTER, "Reproducir canción", [ABAJO, ABAJO], "Sí, añadir a la cola", botones=cuatro)
        v = self.esperar_vista(lambda v: f"Añadida a la cola: {tercera}" in v["avisos"], "el aviso de la cola")
        self.assertEqual(v["cola"], 3)
        self.assertEqual(v["pie"], primera)
        # The song put next plays when the first ends, then the queued one.
        self.al_final()
        self.sonando(segunda, 30)
        self.al_final()
        self.sonando(tercera, 30)

    def test_un_gabinete_con_teclas_propias_toca_con_ellas(self):
        # The cabinet's encoder sends digits: 8 up, 2 down, 4 left, 6 right, 5 to accept.
        teclas = {"subir": "Digit8", "bajar": "Digit2", "izquierda": "Digit4", "derecha": "Digit6",
                  "aceptar": "Digit5"}
        self.iniciar(skin="quelmar", teclado={"asignaciones": teclas})
        segunda = self.bajar("2")
        self.confirmar("5", "Reproducir canción", ["6"], "Sí, reproducir", enter="5")
        self.sonando(segunda)


if __name__ == "__main__":
    unittest.main()
