"""Karaoke graphics (.cdg) made up for tests and benchmarks: 300 packets a second, every one of
them an instruction (the worst case for a decoder): colour tables, screen and border presets,
lines of glyph tiles, XOR tiles sweeping a highlight across each line, and scrolls with fine
offsets."""
import random

GRAFICOS = 0x09
BORRAR, BORDE, BLOQUE, RELLENAR, COPIAR, PALETA_BAJA, PALETA_ALTA, BLOQUE_XOR = 1, 2, 6, 20, 24, 30, 31, 38
PAQUETES_POR_SEGUNDO = 300

# Background, border, lyrics, sung lyrics and a few spares, as 4-bit (red, green, blue).
COLORES = [(0, 0, 4), (0, 3, 8), (15, 15, 15), (15, 12, 0), (0, 12, 15), (15, 4, 8), (4, 15, 4), (8, 8, 8),
           (15, 0, 0), (0, 15, 0), (0, 0, 15), (15, 15, 0), (0, 15, 15), (15, 0, 15), (10, 10, 10), (2, 2, 2)]


def paquete(instruccion, datos=()):
    p = bytearray(24)
    p[0] = GRAFICOS
    p[1] = instruccion
    p[4:4 + len(datos)] = bytes(datos)
    return bytes(p)


def tabla(colores):
    datos = []
    for r, g, b in colores:
        datos += [(r << 2) | (g >> 2), ((g & 3) << 4) | b]
    return datos


def tesela(c0, c1, fila, columna, lineas, xor=False):
    return paquete(BLOQUE_XOR if xor else BLOQUE, [c0, c1, fila, columna, *lineas])


def generar(segundos, semilla=7):
    """The bytes of a .cdg that lasts `segundos`."""
    azar = random.Random(semilla)
    total = int(segundos * PAQUETES_POR_SEGUNDO)
    glifos = [[azar.randrange(64) for _ in range(12)] for _ in range(40)]
    salida = []

    def poner(p):
        if len(salida) < total:
            salida.append(p)

    def cabecera():
        poner(paquete(PALETA_BAJA, tabla(COLORES[:8])))
        poner(paquete(PALETA_ALTA, tabla(COLORES[8:])))
        poner(paquete(BORRAR, [0]))
        poner(paquete(BORDE, [1]))

    linea = 0
    cabecera()
    while len(salida) < total:
        fila = 3 + (linea % 6) * 2
        teselas = [(fila + f, c, glifos[azar.randrange(len(glifos))]) for f in (0, 1) for c in range(5, 45)]
        # the line of text, then the highlight sweeping across it, then repeated draws
        for f, c, g in teselas:
            poner(tesela(0, 2, f, c, g))
        for f, c, g in teselas:
            poner(tesela(0, 2 ^ 3, f, c, g, xor=True))
        while len(salida) < total and len(salida) % 1200:
            f, c, g = teselas[len(salida) % len(teselas)]
            poner(tesela(0, 3, f, c, g))
        linea += 1
        if linea % 4 == 0:
            poner(paquete(COPIAR, [0, 0x20 | (linea % 6), 0x20 | (linea % 12)]))
            poner(paquete(RELLENAR, [0, linea % 6, linea % 12]))
        if linea % 16 == 0:
            cabecera()
    return b"".join(salida)


def escribir(ruta, segundos, semilla=7):
    with open(ruta, "wb") as f:
        f.write(generar(segundos, semilla))
