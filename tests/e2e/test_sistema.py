"""Full screen, power-off and quit through the page's bridge, in the real window.

systemctl is a fake first on the program's PATH; each test checks that the program's lookup
meets the fake before it asks for a power-off, so the test can never turn this machine off."""
import os
import shutil
import unittest

import arnes

pantalla = arnes.pantalla_compartida()


def pantalla_completa(xid):
    return "_NET_WM_STATE_FULLSCREEN" in pantalla.x("xprop", "-id", xid, "_NET_WM_STATE")


class Sistema(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.hogar = cls.enterClassContext(arnes.Hogar())
        cls.registro = os.path.join(cls.hogar.raiz, "systemctl.log")
        cls.hogar.falso("systemctl", f'printf "%s\\n" "$*" >> "{cls.registro}"\nexit 0\n')
        ruta = cls.hogar.entorno(pantalla.display)["PATH"]
        assert shutil.which("systemctl", path=ruta) == os.path.join(cls.hogar.bin, "systemctl"), \
            "systemctl falso no es el primero del PATH"
        cls.sesion = cls.enterClassContext(arnes.abrir_modulo(pantalla, cls.hogar))

    def test_pantalla_completa_alterna_y_la_ventana_la_sigue(self):
        xid = arnes.ventana_x(pantalla)
        self.assertFalse(pantalla_completa(xid))
        self.assertEqual(self.sesion.invocar("ventana_pantalla_completa"), {"ok": True, "value": True})
        arnes.esperar(lambda: pantalla_completa(xid), 10, 0.1, "la ventana a pantalla completa")
        self.assertEqual(self.sesion.invocar("ventana_pantalla_completa"), {"ok": True, "value": False})
        arnes.esperar(lambda: not pantalla_completa(xid), 10, 0.1, "la ventana de vuelta en su tamaño")
        # The second call right after the first answers, before the window manager has acted.
        r = self.sesion.ejecutar_async(
            """const listo = arguments[0];
               const alternar = () => window.__rk.invoke('ventana_pantalla_completa', {});
               alternar().then(a => alternar().then(b => listo([a, b]))).catch(e => listo(String(e)));""")
        self.assertEqual(r, [True, False])
        arnes.esperar(lambda: not pantalla_completa(xid), 10, 0.1, "la ventana en su tamaño")

    def test_apagar_llega_a_systemctl_y_la_rockola_sigue(self):
        self.assertEqual(self.sesion.invocar("sistema_accion", {"accion": "apagar"}), {"ok": True, "value": None})
        with open(self.registro) as f:
            self.assertEqual(f.read(), "poweroff\n")
        self.assertEqual(self.sesion.invocar("sistema_accion", {"accion": "Cerrar"}),
                         {"ok": False, "error": "Acción no permitida."})
        arnes.ventana_x(pantalla)
        self.assertEqual(self.sesion.invocar("dispositivo_kiosco", {"activar": True}), {"ok": True, "value": None})


class Cerrar(unittest.TestCase):
    def test_cerrar_termina_el_programa_con_codigo_0(self):
        hogar = self.enterContext(arnes.Hogar())
        # WebKitWebDriver starts this wrapper, which runs the program and keeps its exit code.
        codigo = os.path.join(hogar.raiz, "codigo")
        envoltura = os.path.join(hogar.raiz, "envoltura")
        with open(envoltura, "w") as f:
            f.write(f'#!/bin/sh\n"{arnes.PROGRAMA}" "$@"\necho $? > "{codigo}.tmp"\nmv "{codigo}.tmp" "{codigo}"\n')
        os.chmod(envoltura, 0o755)
        sesion = self.enterContext(arnes.abrir_modulo(pantalla, hogar, envoltura))
        arnes.ventana_x(pantalla)
        try:
            sesion.ejecutar("window.__rk.invoke('sistema_accion', {accion: 'cerrar'}); return true;")
        except arnes.ErrorWebDriver:
            pass  # the program may be gone before WebDriver has its answer
        leido = arnes.esperar(lambda: os.path.exists(codigo) and open(codigo).read(), 20, 0.1, "el fin del programa")
        self.assertEqual(leido.strip(), "0")


if __name__ == "__main__":
    unittest.main()
