"""The tariffs card in the real program against the fake account server: an administrator edits
and saves the account's tariffs and the card shows what the server stored; a bar account only
reads them."""
import json
import unittest

import arnes

pantalla = arnes.pantalla_compartida()

PRECIO = 'input[aria-label="Precio por canción en créditos"]'
VALOR = 'input[aria-label="Créditos por moneda"]'
DENOMINACION = 'input[aria-label="Denominación de la moneda"]'

TARJETA = """const t = document.querySelector('.tarifas-tarjeta');
  if (!t) return null;
  // A control that waits on a request keeps the focus: it says so with aria-disabled.
  const apagado = (e) => e.disabled || e.getAttribute('aria-disabled') === 'true';
  const v = (s) => { const e = t.querySelector(s); return e && {valor: e.value, apagado: apagado(e)}; };
  const boton = [...t.querySelectorAll('button')].find((b) => b.type === 'submit');
  const estado = t.querySelector('[role=status]');
  return {precio: v(arguments[0]), valor: v(arguments[1]), denominacion: v(arguments[2]), divisa: v('select'),
          casilla: v('input[type=checkbox]'), guardar: boton && !apagado(boton), texto: t.textContent,
          estado: estado && estado.textContent};"""


class TarjetaDeTarifas(unittest.TestCase):
    def setUp(self):
        self.falsa = arnes.CuentaFalsa()
        self.hogar = arnes.Hogar()
        self.hogar.config_programa()

    def tearDown(self):
        self.falsa.cerrar()
        self.hogar.borrar()

    def abrir(self, usuario):
        self.hogar.ajustes_escribir(arnes.ajustes_cuenta(self.falsa, usuario, nombre="", rol=""))
        sesion = arnes.abrir(pantalla, self.hogar, "#pantalla-cantarel", limite=60)
        arnes.centro_abrir(sesion, "tarifas")
        return sesion

    def tarjeta(self, sesion, condicion, que):
        def mirar():
            t = sesion.ejecutar(TARJETA, PRECIO, VALOR, DENOMINACION)
            return t if t and t["precio"] and condicion(t) else None
        return arnes.esperar(mirar, 30, 0.2, que)

    def test_el_administrador_guarda_y_ve_lo_que_guardo_el_servidor(self):
        sesion = self.abrir("admin")
        try:
            t = self.tarjeta(sesion, lambda t: not t["precio"]["apagado"], "las tarifas editables")
            self.assertEqual([t["precio"]["valor"], t["valor"]["valor"], t["denominacion"]["valor"], t["divisa"]["valor"]],
                             ["1", "4", "10", "MXN"])
            sesion.reemplazar(PRECIO, "3")
            sesion.reemplazar(VALOR, "6")
            sesion.reemplazar(DENOMINACION, "12.5")
            sesion.clic(sesion.buscar('.tarifas-tarjeta select option[value="USD"]'))
            sesion.clic(sesion.buscar(".tarifas-tarjeta input[type=checkbox]"))
            sesion.clic(sesion.buscar(".tarifas-tarjeta button[type=submit]"))
            t = self.tarjeta(sesion, lambda t: t["estado"], "el aviso de guardado")
            self.assertIn("Tarifas guardadas y verificadas en el servidor Ondal.", t["estado"])

            guardadas = self.falsa.control("GET", "/estado")["tarifas"]
            self.assertEqual(guardadas, {"costoCredito": 3, "valorMoneda": 6, "monedasActivas": False,
                                         "denominacionMoneda": 12.5, "moneda": "USD"})
            self.assertEqual([t["precio"]["valor"], t["valor"]["valor"], t["denominacion"]["valor"], t["divisa"]["valor"]],
                             ["3", "6", "12.5", "USD"])
            self.assertFalse(sesion.ejecutar("return document.querySelector(arguments[0]).checked",
                                             ".tarifas-tarjeta input[type=checkbox]"))
            self.assertIn("6.25", t["texto"])  # 12.5 x 3 / 6
            enviadas = [json.loads(r["cuerpo"]) for r in self.falsa.registro("/api/cantarel/tarifas")
                        if r["metodo"] == "POST"]
            self.assertEqual(len(enviadas), 1)
            self.assertEqual(list(enviadas[0]), ["tarifas", "token"])
            self.assertEqual(list(enviadas[0]["tarifas"]), ["costoCredito", "denominacionMoneda", "editable", "moneda",
                                                            "monedasActivas", "valorMoneda"])
            sesion.guardar_vista("tarifas-admin.png")
        finally:
            sesion.cerrar()

    def test_una_cuenta_de_bar_solo_las_consulta(self):
        sesion = self.abrir("bar")
        try:
            t = self.tarjeta(sesion, lambda t: "inicia sesión como administrador" in t["texto"], "el aviso de sólo lectura")
            self.assertEqual(t["precio"]["valor"], "1")
            for campo in ("precio", "valor", "denominacion", "divisa", "casilla"):
                self.assertTrue(t[campo]["apagado"], campo)
            self.assertFalse(t["guardar"])
            self.assertIn("Tu cuenta puede consultar las tarifas. Para cambiarlas, inicia sesión como administrador.",
                          " ".join(t["texto"].split()))
            sesion.guardar_vista("tarifas-bar.png")
        finally:
            sesion.cerrar()
        self.assertFalse([r for r in self.falsa.registro("/api/cantarel/tarifas") if r["metodo"] == "POST"])


if __name__ == "__main__":
    unittest.main()
