"""Start-up step and command dispatcher seen from the real program's page."""
import os
import stat
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


class Arranque(unittest.TestCase):
    def setUp(self):
        self.hogar = arnes.Hogar()

    def tearDown(self):
        self.hogar.borrar()

    def test_primer_arranque_y_comandos(self):
        sesion = arnes.abrir_modulo(pantalla, self.hogar)
        try:
            r = sesion.invocar("stream_base")
            self.assertTrue(r["ok"], r)
            self.assertRegex(r["value"], r"^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{24}$")

            self.assertEqual(sesion.invocar("no_existe_aqui"),
                             {"ok": False, "error": "Command no_existe_aqui not found"})
            self.assertEqual(sesion.invocar("vc_API"), {"ok": False, "error": "Command vc_API not found"})
            self.assertEqual(sesion.invocar("catalogo_local", {}), {"ok": False, "error":
                             "invalid args `recargar` for command `catalogo_local`: "
                             "command catalogo_local missing required key recargar"})
            self.assertEqual(sesion.invocar("version_cancelar"), {"ok": True, "value": None})
            estado = sesion.invocar("portadas_estado")
            self.assertEqual(estado, {"ok": True, "value": {"bytes": 0, "esperaSegundos": 0, "imagenes": 0}})
            # In the order the page meets them (WebDriver's own reply does not keep it).
            claves = sesion.ejecutar_async(
                """const listo = arguments[0];
                   window.__rk.invoke('portadas_estado', {}).then(v => listo(Object.keys(v).join(',')));""")
            self.assertEqual(claves, "imagenes,bytes,esperaSegundos")

            config = os.path.join(self.hogar.config, arnes.CARPETA_PROGRAMA)
            equipo = os.path.join(config, "equipo.json")
            self.assertTrue(os.path.isfile(equipo))
            self.assertEqual(stat.S_IMODE(os.stat(equipo).st_mode), 0o600)
            with open(equipo) as f:
                texto = f.read()
            self.assertRegex(texto, r'"so": "linux"')
            self.assertFalse(os.path.exists(os.path.join(config, "ajustes.json")))
            self.assertTrue(os.path.isdir(os.path.join(self.hogar.cache, arnes.CARPETA_PROGRAMA, "audio")))
        finally:
            sesion.cerrar()


if __name__ == "__main__":
    unittest.main()
