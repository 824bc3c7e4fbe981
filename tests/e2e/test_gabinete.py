"""A cabinet with arrows and one button, in the real program: in each skin a guest plays a song,
puts one next (VIP) and queues another, answering every confirmation with the arrows and
Enter alone, and each of the three songs plays in turn. The confirmation opens on "Cancelar",
and only the button with the focus looks chosen. A cabinet whose operator gave moving and
accepting to keys of its own plays a song with those keys alone. Pictures of the confirmation
go to the artifacts folder."""
import atexit
import os
import unittest

import arnes
from arnes import ABAJO, DERECHA, ENTER, IZQUIERDA

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

SEGUNDOS = 12

BIBLIOTECA = {
    ("Los Faroles del Puerto", "Cumbia"): ["Baile en el muelle", "Caracol dorado", "Marea de medianoche"],
    ("Amparo Vidal", "Bolero"): ["Luna de papel", "Tu nombre en la arena", "Ventanas de abril"],
}

# What the confirmation looks like: which button has the focus and which ones look filled.
VISTA = """
const kv = document.querySelector('#pantalla-cantarel');
const m = document.querySelector('video.kv-motor-audio');
const elegida = kv && kv.querySelector('.kv-fila-elegida .kv-fila-titulo-texto');
const d = document.querySelector('[role=alertdialog]');
const a = document.activeElement;
return kv && {
  skin: kv.dataset.skin, seleccion: Number(kv.dataset.seleccion), cola: Number(kv.dataset.colaTotal),
  elegida: elegida && elegida.textContent,
  dialogo: d && d.querySelector('h2').textContent,
  foco: a && d && d.contains(a) ? a.textContent.trim() : null,
  rellenos: d ? [...d.querySelectorAll('button')].filter((b) => getComputedStyle(b).backgroundImage !== 'none')
                  .map((b) => b.textContent.trim()) : [],
  avisos: window.__avisos || [],
  pie: (document.querySelector('.kv-pie-titulo-texto') || {}).textContent || null,
  tiempo: m ? m.currentTime : 0, pausado: m ? m.paused : true};
"""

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

    def confirmar(self, abrir, titulo, flecha, enter=ENTER, captura=None):
        """Opens a confirmation with the key `abrir`, checks that it starts on "Cancelar" with
        only that button filled, moves to the "yes" button with `flecha` and presses it with
        `enter`; with `captura`, pictures of both focuses are saved under that name."""
        self.sesion.pulsar(abrir)
        v = self.esperar_vista(lambda v: v["dialogo"] == titulo and v["foco"] == "Cancelar",
                               f"«{titulo}» con el foco en «Cancelar»")
        self.assertEqual(v["rellenos"], ["Cancelar"])
        if captura:
            self.sesion.guardar_vista(f"{captura}-cancelar.png")
        self.sesion.pulsar(flecha)
        v = self.esperar_vista(lambda v: v["foco"] not in (None, "Cancelar"), "el foco en el botón del sí")
        self.assertTrue(v["foco"].startswith("Sí, "), v["foco"])
        # The "yes" button looks chosen only now that it has the focus.
        self.assertEqual(v["rellenos"], [v["foco"]])
        if captura:
            self.sesion.guardar_vista(f"{captura}-si.png")
        self.sesion.pulsar(enter)
        return self.esperar_vista(lambda v: v["dialogo"] is None, "la confirmación cerrada")

    def sonando(self, titulo, limite=20):
        return self.esperar_vista(lambda v: v["pie"] == titulo and not v["pausado"] and v["tiempo"] > 0.3,
                                  f"«{titulo}» sonando", limite)

    def test_toca_da_prioridad_y_encola_con_flechas_y_enter_en_los_tres_skins(self):
        for skin in ("sotaval", "brindex", "quelmar"):
            with self.subTest(skin=skin):
                self.iniciar(skin=skin)
                self.assertEqual(self.vista()["skin"], skin)
                # Play: Enter opens the confirmation on "Cancelar"; → reaches "Sí, reproducir".
                primera = self.vista()["elegida"]
                self.confirmar(ENTER, "Reproducir canción", DERECHA, captura=f"confirmar-{skin}-1280x820")
                self.sonando(primera)
                # VIP: the next row, then ← round the two buttons to "Sí, dar prioridad VIP".
                segunda = self.bajar()
                self.confirmar("v", "Prioridad VIP", IZQUIERDA)
                self.esperar_vista(lambda v: f"Prioridad VIP: {segunda} será la siguiente." in v["avisos"],
                                   "el aviso de la prioridad")
                # Queue: the row after, then ↓ to "Sí, añadir a la cola".
                tercera = self.bajar()
                self.confirmar("q", "Añadir a la cola", ABAJO)
                v = self.esperar_vista(lambda v: f"Añadida a la cola: {tercera}" in v["avisos"], "el aviso de la cola")
                self.assertEqual(v["cola"], 3)
                # The song put next plays when the first ends, then the queued one.
                self.sonando(segunda, SEGUNDOS + 20)
                self.sonando(tercera, SEGUNDOS + 20)
                self.sesion.cerrar()

    def test_un_gabinete_con_teclas_propias_toca_con_ellas(self):
        # The cabinet's encoder sends digits: 8 up, 2 down, 4 left, 6 right, 5 to accept.
        teclas = {"subir": "Digit8", "bajar": "Digit2", "izquierda": "Digit4", "derecha": "Digit6",
                  "aceptar": "Digit5"}
        self.iniciar(skin="quelmar", teclado={"asignaciones": teclas})
        segunda = self.bajar("2")
        self.confirmar("5", "Reproducir canción", "6", enter="5")
        self.sonando(segunda)


if __name__ == "__main__":
    unittest.main()
