"""A song that cannot play does not stop the jukebox, nor do several in a row. In the real program,
with keys: songs of a music folder, the first playing and the others queued with Q; some files
are removed while the first plays (a file deleted, a USB drive pulled). The guest reads which
song did not play and that its file is gone, at the foot of the screen too, and once the notice
has been read the queue goes on with the next song that plays; with every song after the first
gone, the jukebox ends idle with the reason on screen, within the bottom strip (two lines at
most, a longer one cut with an ellipsis) in every skin at 1280 x 820 and 1920 x 1080. A queue read back after a crash of the window, whose song's
file went with it, goes on with the next song the same way.

On the bar's account, a song the server no longer has is left behind like a missing file, and
nothing is charged for it; when no song after the first is left, the jukebox is idle and a
guest's request from a phone plays at once. A failure that would stop any song (here a refused
charge: the account has no credits left) keeps the song and its queue where they are: nothing is
skipped, and no song is charged again by itself.

The program runs as a desktop starts it, with WebKit's inspector server on, and WebDriver
sessions attach to it: a session ends with the process it drove."""
import atexit
import os
import time
import unittest

import arnes

# Room for a 1920 x 1080 window with its frame.
pantalla = arnes.Pantalla("1960x1200x24")
atexit.register(pantalla.cerrar)

# In the catalogue's order.
TITULOS = ("Primera Prueba Sonora", "Segunda Prueba Sonora", "Tercera Prueba Sonora", "Una Cuarta Prueba Sonora",
           "Y la Quinta Prueba Sonora")
FALTA = "El archivo de esta canción ya no está."
RETIRADA = "El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción."

ESTADO = arnes.guion_rockola("""if (!r || !m) return null;
            return {cola: e.cola.map((p) => p.titulo), actual: e.actual && e.actual.titulo,
                    sonando: e.sonando && !m.paused, preparando: e.preparando, error: e.error,
                    dejada: e.dejada, pedido: e.actual && e.actual.pedidoId !== undefined ? e.actual.pedidoId : null,
                    motivo: texto('.kv-pie-error'), cargas: m.__cargas || 0,
                    primerAviso: texto('.kv-aviso-archivos-apartados')};""")

# Run in the page: from then on, every source the media element loads is counted (m.__cargas).
CONTAR_CARGAS = """
const m = document.querySelector('video.kv-motor-audio');
m.__cargas = 0;
m.addEventListener('loadstart', () => { m.__cargas += 1; });
"""

# The reason at the foot of the screen, as it is drawn: its text, whether its box lies within the
# bottom strip and the window, its lines and its letter size in pixels.
MOTIVO_AL_PIE = """
const pie = document.querySelector('.kv-pie'), r = document.querySelector('.kv-pie-error');
if (!pie || !r) return null;
const p = pie.getBoundingClientRect(), c = r.getBoundingClientRect(), s = getComputedStyle(r);
const dentro = c.top >= p.top - 0.5 && c.bottom <= Math.min(p.bottom, innerHeight) + 0.5
  && c.left >= p.left - 0.5 && c.right <= p.right + 0.5;
return {texto: r.textContent, dentro, lineas: Math.round(c.height / parseFloat(s.lineHeight)),
        letra: parseFloat(s.fontSize)};
"""

# Smallest letters, in pixels, a guest reads from two metres at each window width.
LETRA_MINIMA = {1280: 14, 1920: 18}


def sin_guiones(texto):
    return texto.replace("\u00ad", "")


class Rockola(arnes.TeclasDelCliente, unittest.TestCase):
    """The jukebox of `self.programa` (a ProgramaInspeccionado), read with ESTADO."""

    def estado(self):
        return self.programa.leer(ESTADO)

    def esperar(self, condicion, que, limite=30):
        return arnes.esperar_estado(self.estado, condicion, limite, 0.1, que)

    def sonando(self, titulo, que, limite=60):
        return self.esperar(lambda e: e["actual"] == titulo and e["sonando"] and not e["preparando"]
                            and e["tiempo"] > 0.5, que, limite)

    def avisos(self):
        return [sin_guiones(a).strip() for a in self.programa.sesion().ejecutar("return window.__avisos")]

    def tocar_la_primera_y_encolar(self, n=2):
        """A guest plays the chosen song and queues the next `n`, with keys; every passing notice
        and every source loaded from then on is kept (arnes.OBSERVAR_AVISOS, CONTAR_CARGAS)."""
        self.esperar(lambda e: e["filas"] >= n + 1, "la rockola con sus canciones", 90)
        self.programa.sesion().ejecutar(arnes.OBSERVAR_AVISOS + CONTAR_CARGAS)
        self.tocar_la_elegida()
        primera = self.esperar(lambda e: e["dialogo"] is None and e["sonando"] and not e["preparando"],
                               "la primera sonando", 60)["actual"]
        for _ in range(n):
            self.encolar_la_siguiente()
        cola = self.esperar(lambda e: len(e["cola"]) == n + 1, f"{n + 1} en la cola")["cola"]
        self.assertEqual(cola[0], primera)
        return cola

    def dichas_una_tras_otra(self, titulos, motivo):
        """Each of `titulos`, in turn, is said not to play with `motivo`, at the foot of the screen
        and in a notice, and stays said while the guest reads it."""
        for titulo in titulos:
            e = self.esperar(lambda e: e["actual"] == titulo and e["error"], f"el aviso de «{titulo}»", 90)
            self.assertEqual((e["error"], e["motivo"]), (motivo, motivo.rstrip(".")))
            cargas = e["cargas"]
            time.sleep(2)
            e = self.estado()
            self.assertEqual((e["actual"], e["error"], e["cargas"]), (titulo, motivo, cargas))
        avisos = self.avisos()
        for titulo in titulos:
            self.assertTrue(any(a.startswith(f"No se reprodujo «{titulo}»") and motivo.rstrip(".") in a
                                for a in avisos), (titulo, avisos))

    def revisar_el_pie(self, nombre, motivo):
        """The reason at the foot of the screen, whole or cut with an ellipsis within the bottom
        strip, on at most two lines of letters a guest reads, in every skin at both window
        sizes; each picture is saved to the artifacts folder to be looked at."""
        sesion = self.programa.sesion()
        fallos = []
        for skin in ("sotaval", "brindex", "quelmar"):
            if skin != "sotaval":
                arnes.skin_elegir(sesion, skin)
                sesion.esperar_script(f"return document.querySelector('#pantalla-cantarel').dataset.skin === '{skin}'",
                                      20, f"la rockola con {skin}")
            for ancho, alto in ((1280, 820), (1920, 1080)):
                arnes.ventana_tamano(pantalla, sesion, ancho, alto)
                pie = arnes.esperar(lambda: sesion.ejecutar(MOTIVO_AL_PIE), 10, 0.1, "el motivo al pie")
                sesion.guardar_vista(f"motivo-{nombre}-{skin}-{ancho}x{alto}.png")
                if pie["texto"] != motivo.rstrip("."):
                    fallos.append(f"{skin} {ancho}x{alto}: dice {pie['texto']!r}")
                if not pie["dentro"]:
                    fallos.append(f"{skin} {ancho}x{alto}: se sale de la franja de abajo")
                if pie["lineas"] > 2:
                    fallos.append(f"{skin} {ancho}x{alto}: ocupa {pie['lineas']} líneas")
                if pie["letra"] < LETRA_MINIMA[ancho]:
                    fallos.append(f"{skin} {ancho}x{alto}: letra de {pie['letra']} px")
        if fallos:
            self.fail("\n".join(["el motivo al pie:", *fallos]))


class ArchivoQueYaNoEsta(Rockola):
    def setUp(self):
        self.hogar = arnes.Hogar()
        self.addCleanup(self.hogar.borrar)

    def arrancar(self, segundos):
        """The first songs, one of each of these lengths, in the music folder, and the program on
        them."""
        musica = self.hogar.carpeta("Música del bar")
        self.archivos = {}
        for n, (titulo, s) in enumerate(zip(TITULOS, segundos)):
            self.archivos[titulo] = os.path.join(musica, f"{n + 1} {titulo}.mp3")
            arnes.ffmpeg("-f", "lavfi", "-i", f"sine=frequency={420 + 80 * n}:duration={s}",
                         "-c:a", "libmp3lame", "-b:a", "64k", "-metadata", f"title={titulo}",
                         "-metadata", "artist=Banco de Pruebas", self.archivos[titulo])
        self.hogar.ajustes_escribir({"fuente": "local", "carpetas": [musica], "volumen": 0.3,
                                     "portadaReposoSegundos": 0})
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_las_canciones_borradas_se_dicen_y_suenan_las_que_siguen(self):
        # The first ends soon after the other four are queued; the fourth is short.
        self.arrancar((30, 90, 90, 8, 90))
        cola = self.tocar_la_primera_y_encolar(4)
        self.assertEqual(cola, list(TITULOS))
        # Two in a row are gone.
        os.remove(self.archivos[TITULOS[1]])
        os.remove(self.archivos[TITULOS[2]])

        self.dichas_una_tras_otra(TITULOS[1:3], FALTA)
        e = self.sonando(TITULOS[3], "la cuarta, tras los avisos de la segunda y la tercera", 60)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        e = self.sonando(TITULOS[4], "la quinta, tras la cuarta", 60)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS), None))
        avisos = self.avisos()
        fallo = max(i for i, a in enumerate(avisos) if a.startswith(f"No se reprodujo «{TITULOS[2]}»"))
        # the fourth started after the guest was told of the third, never before
        self.assertIn(f"Reproduciendo: {TITULOS[3]}", avisos[fallo + 1:], avisos)
        self.assertIn(f"Reproduciendo: {TITULOS[4]}", avisos[fallo + 1:], avisos)

    def test_sin_ninguna_de_las_que_siguen_queda_ociosa_y_lo_dice_al_pie(self):
        self.arrancar((20, 90, 90))
        self.tocar_la_primera_y_encolar(2)
        # The drive with the music is pulled: no song after the first is there.
        for titulo in TITULOS[1:3]:
            os.remove(self.archivos[titulo])

        self.dichas_una_tras_otra(TITULOS[1:3], FALTA)
        e = self.esperar(lambda e: e["dejada"], "la rockola ociosa tras la última", 30)
        # Idle for good: nothing loads again by itself, the reason stays.
        time.sleep(12)
        despues = self.estado()
        for clave in ("actual", "error", "cargas", "dejada", "sonando"):
            self.assertEqual(despues[clave], e[clave], clave)
        self.assertEqual((despues["actual"], despues["error"], despues["sonando"]), (TITULOS[2], FALTA, False))
        self.assertEqual(despues["cargas"], 2 + 1, "la primera y cada una de las que faltan, una vez")
        self.revisar_el_pie("falta", FALTA)

    def test_tras_una_caida_la_cancion_que_no_esta_da_paso_a_la_siguiente(self):
        self.arrancar((90, 90, 90))
        self.tocar_la_primera_y_encolar(2)
        self.esperar(lambda e: e["tiempo"] > 3, "la primera sonando")
        def guardada():
            r = self.hogar.sesion_en_disco().get("reproductor") or {}
            return len(r.get("cola", [])) == 3 and r.get("tiempo", 0) > 2
        arnes.esperar(guardada, 20, 0.1, "la sesión en el disco")
        # The window falls, and the song's file is gone when it comes back.
        os.remove(self.archivos[TITULOS[0]])
        self.programa.tumbar_ventana()

        e = self.sonando(TITULOS[1], "la segunda tras la caída", 120)
        self.assertEqual((e["cola"], e["error"]), (list(TITULOS[:3]), None))
        self.assertIsNotNone(e["primerAviso"])
        # the guest was told which song did not play (the window writes the page's console)
        self.assertIn(f"Fallo: {FALTA}", self.programa.log())


class CancionDelServidor(Rockola, arnes.PruebaConCuenta):
    """On the bar's account; songs of 20 s, so that the first ends soon after the other two are
    queued."""
    CATALOGO = {"n": 4, "videos": 0, "segundos": 20}

    def setUp(self):
        super().setUp()
        self.vincular(volumen=0.3)

    def arrancar(self):
        self.programa = arnes.ProgramaInspeccionado(pantalla, self.hogar,
                                                    registro=os.path.join(self.hogar.raiz, "programa.log"))
        self.addCleanup(self.programa.cerrar)

    def test_la_que_el_servidor_ya_no_tiene_se_deja_sin_cobrarla(self):
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
        [primera] = self.falsa.cobros_por_ruta()
        # The provider no longer has the next song: the check of its start finds it gone.
        self.falsa.regla(ruta="/player/media", metodo="HEAD", estado=404, veces=1)

        e = self.sonando(cola[2], "la tercera, tras el aviso de la segunda", 90)
        self.assertEqual((e["cola"], e["error"]), (cola, None))
        avisos = self.avisos()
        fallo = next((i for i, a in enumerate(avisos) if a.startswith(f"No se reprodujo «{cola[1]}»")), None)
        self.assertIsNotNone(fallo, avisos)
        self.assertIn(RETIRADA.rstrip("."), avisos[fallo])
        self.assertIn(f"Reproduciendo: {cola[2]}", avisos[fallo + 1:], avisos)
        # charged: the first and the third, once each; nothing for the song that was gone
        cobros = self.falsa.cobros_por_ruta()
        self.assertEqual(sorted(len(v) for v in cobros.values()), [1, 1], cobros)
        self.assertIn(primera, cobros)
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)

    def test_sin_ninguna_de_las_que_siguen_queda_ociosa_y_el_pedido_suena(self):
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
        [primera] = self.falsa.cobros_por_ruta()
        # The provider no longer has either of the songs after the first.
        self.falsa.regla(ruta="/player/media", metodo="HEAD", estado=404, veces=2)

        self.dichas_una_tras_otra(cola[1:], RETIRADA)
        self.esperar(lambda e: e["dejada"] and e["actual"] == cola[2], "la rockola ociosa tras la última", 30)
        self.revisar_el_pie("retirada", RETIRADA)
        # A guest asks for a song from a phone: the idle jukebox plays it at the next poll.
        pedido = self.falsa.control("POST", "/pedidos", {"indice": 4, "sin_cobro": False})
        e = self.esperar(lambda e: e["pedido"] == pedido["id"] and e["sonando"] and not e["preparando"]
                         and e["tiempo"] > 0.5, "el pedido sonando", 60)
        self.assertIsNone(e["error"])
        # charged: the first and the request, once each; nothing for the songs that were gone
        cobros = self.falsa.cobros_por_ruta()
        self.assertEqual(sorted(len(v) for v in cobros.values()), [1, 1], cobros)
        self.assertEqual(set(cobros), {primera, pedido["ruta"]})
        self.assertEqual(self.falsa.cuenta()["creditos"], 98)

    def test_un_cobro_rechazado_no_se_salta_ni_se_repite(self):
        self.falsa.sembrar(cuentas=[{"usuario": "bar", "creditos": 1}])
        self.arrancar()
        cola = self.tocar_la_primera_y_encolar(2)
        # The first took the last credit: the second's charge is refused when its turn comes.
        e = self.esperar(lambda e: e["actual"] == cola[1] and e["error"] and not e["preparando"],
                         "el cobro rechazado de la segunda", 60)
        # Long enough for a song left behind and the next one's start.
        time.sleep(20)
        e = self.estado()
        self.assertEqual((e["actual"], e["sonando"], e["cola"]), (cola[1], False, cola), e)
        self.assertIsNotNone(e["error"])
        cargas = [r for r in self.falsa.registro("/api/cantarel/credito") if r["metodo"] == "POST"]
        pedidas = [r["json"]["t"] for r in cargas]
        self.assertEqual(len(pedidas), 2, pedidas)
        self.assertEqual(len(set(pedidas)), 2, pedidas)
        self.assertEqual(self.falsa.cuenta()["creditos"], 0)


if __name__ == "__main__":
    unittest.main()
