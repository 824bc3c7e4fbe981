"""Notices over the operator's screens. A song starts and the operator opens the settings screen
at once: the jukebox's passing notice ("Reproduciendo: ...") stays with the jukebox, and a click
on a skin card lands. A guest's coin while the operator is there shows its notice where it covers
no control, and every click still goes through. Both sizes of the window."""
import unittest

import arnes
from arnes import DERECHA, ENTER

pantalla = arnes.pantalla_compartida()

ESTADO = arnes.guion_rockola("return {};")

# The notices over the settings screen, and every control the notice would cover.
CENTRO = """
const centro = document.querySelector('#vista-ajustes');
if (!centro) return null;
const caja = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
const moneda = document.querySelector('.aviso-moneda-encargado');
const controles = [...document.querySelectorAll('button, a[href], input, select, textarea, [tabindex]:not([tabindex="-1"])')]
  .filter((c) => !moneda || !moneda.contains(c))
  .map((c) => ({texto: (c.getAttribute('aria-label') || c.textContent || c.tagName).trim().slice(0, 40), caja: caja(c)}))
  .filter((c) => c.caja[2] > c.caja[0] && c.caja[3] > c.caja[1]);
return {rockola: [...document.querySelectorAll('.kv-aviso')].map((a) => a.textContent.trim()),
        moneda: moneda && moneda.textContent.trim(), cajaMoneda: moneda && caja(moneda),
        paso: moneda && getComputedStyle(moneda).pointerEvents, letra: moneda && parseFloat(getComputedStyle(moneda).fontSize),
        ventana: [innerWidth, innerHeight], controles,
        brindex: (document.querySelector('#aj-skin-brindex') || {getAttribute: () => null}).getAttribute('aria-pressed')};
"""


def se_pisan(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


class AvisosSobreElCentroDeControl(arnes.PruebaConCuenta):
    def setUp(self):
        super().setUp()
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, cobrarCredito=False, volumen=0.2, skin="sotaval",
                                                         teclado={"asignaciones": {"monedero1": "KeyC"}}))

    def test_sobre_el_centro_solo_el_aviso_de_una_moneda_y_no_tapa_ningun_control(self):
        sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", 60, "la rockola")
        self.addCleanup(sesion.cerrar)
        arnes.esperar_estado(lambda: sesion.ejecutar(ESTADO), lambda e: e["elegida"] is not None, 90, 0.1,
                             "la lista de la rockola")
        monedas = 0
        for ancho, alto in ((1280, 820), (1920, 1080)):
            with self.subTest(tamano=f"{ancho}x{alto}"):
                arnes.ventana_tamano(pantalla, sesion, ancho, alto)
                # A song starts, and the operator opens the settings at once, on the skins.
                sesion.pulsar(ENTER)
                arnes.esperar_estado(lambda: sesion.ejecutar(ESTADO), lambda e: e["dialogo"] == "Reproducir canción",
                                     20, 0.1, "la confirmación")
                sesion.ejecutar(arnes.OBSERVAR_AVISOS)
                sesion.pulsar(DERECHA, ENTER)
                arnes.esperar_estado(lambda: sesion.ejecutar(ESTADO),
                                     lambda e: any(a.startswith("Reproduciendo") for a in e["avisos"]),
                                     30, 0.05, "«Reproduciendo»")
                # Within the notice's seconds.
                arnes.centro_abrir(sesion)
                c = sesion.ejecutar(CENTRO)
                self.assertEqual(c["rockola"], [], "el aviso de la rockola sobre el Centro de control")
                sesion.clic(sesion.buscar("#aj-nav-skins"))
                skin = "brindex" if ancho == 1280 else "sotaval"
                sesion.clic(sesion.buscar(f"#aj-skin-{skin}"))
                sesion.esperar_script(
                    f"return document.querySelector('#aj-skin-{skin}').getAttribute('aria-pressed') === 'true'",
                    10, f"el skin {skin} elegido")

                # A guest's coin: its notice shows here, covering no control, and lets clicks through.
                pantalla.x("xdotool", "key", "c")
                monedas += 1
                c = arnes.esperar_estado(lambda: sesion.ejecutar(CENTRO),
                                         lambda c: c["moneda"] and c["moneda"].endswith(f"Saldo {100 + 4 * monedas}"),
                                         30, 0.1, "el aviso de la moneda")
                self.assertEqual(c["paso"], "none")
                self.assertGreaterEqual(c["letra"], 18)
                caja = c["cajaMoneda"]
                self.assertTrue(caja[0] >= 0 and caja[1] >= 0 and caja[2] <= c["ventana"][0] and caja[3] <= c["ventana"][1],
                                caja)
                tapados = [x["texto"] for x in c["controles"] if se_pisan(caja, x["caja"])]
                self.assertEqual(tapados, [], f"el aviso {caja} tapa controles")
                otro = "sotaval" if skin == "brindex" else "quelmar"
                sesion.clic(sesion.buscar(f"#aj-skin-{otro}"))
                sesion.esperar_script(
                    f"return document.querySelector('#aj-skin-{otro}').getAttribute('aria-pressed') === 'true'",
                    10, f"el skin {otro} elegido con el aviso encima")
                sesion.guardar_vista(f"aviso-moneda-centro-{ancho}x{alto}.png")
                sesion.pulsar(arnes.ESCAPE)
                sesion.esperar_script("return !document.querySelector('#vista-ajustes')", 10, "de vuelta en la rockola")
        self.assertEqual(self.falsa.cuenta()["creditos"], 100 + 4 * monedas)


if __name__ == "__main__":
    unittest.main()
