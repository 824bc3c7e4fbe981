#!/usr/bin/env python3
"""Writes the SVG sources of the eight built-in backgrounds (1448 x 1086)."""
import math
import random
import sys

W, H = 1448, 1086

# name: (top colour, middle colour, bottom colour, light colour, vignette colour)
PALETAS = {
    'original': ('#3aa6f2', '#1270cf', '#0a3f91', '#bfe6ff', '#001430'),
    'morado': ('#a365ec', '#6a2fbf', '#2a0c5a', '#e6ccff', '#12042a'),
    'verde': ('#4fd58a', '#1d9a5a', '#0b4a2c', '#d2ffe6', '#021a0e'),
    'rojo': ('#f0625a', '#c0282c', '#5a0d12', '#ffd6d2', '#1e0305'),
    'petroleo': ('#2bbfc4', '#12808e', '#063b48', '#cbfbff', '#01151b'),
    'ambar': ('#ffc04a', '#ec8a14', '#7a3b06', '#fff0c8', '#2a1202'),
    'grafito': ('#5e646e', '#30343b', '#0c0e12', '#e6ebf2', '#000000'),
    'fucsia': ('#ff6fc0', '#e0268e', '#5c0a3d', '#ffd3ee', '#22021a'),
}


def svg(nombre):
    alto, medio, bajo, luz, vineta = PALETAS[nombre]
    rnd = random.Random(nombre)
    partes = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
        '<defs>',
        f'<linearGradient id="g" x1="0" y1="0" x2="0.3" y2="1"><stop offset="0" stop-color="{alto}"/>'
        f'<stop offset="0.45" stop-color="{medio}"/><stop offset="1" stop-color="{bajo}"/></linearGradient>',
        f'<radialGradient id="luz"><stop offset="0" stop-color="{luz}" stop-opacity="0.55"/>'
        f'<stop offset="1" stop-color="{luz}" stop-opacity="0"/></radialGradient>',
        f'<radialGradient id="v" cx="0.5" cy="0.45" r="0.78"><stop offset="0.5" stop-color="{vineta}" stop-opacity="0"/>'
        f'<stop offset="1" stop-color="{vineta}" stop-opacity="0.55"/></radialGradient>',
        f'<linearGradient id="barra" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{luz}" stop-opacity="0.22"/>'
        f'<stop offset="1" stop-color="{luz}" stop-opacity="0"/></linearGradient>',
        '<pattern id="r" width="48" height="48" patternUnits="userSpaceOnUse">'
        '<path d="M48 0H0V48" fill="none" stroke="#fff" stroke-opacity="0.06" stroke-width="1"/></pattern>',
        '</defs>',
        f'<rect width="{W}" height="{H}" fill="url(#g)"/>',
        f'<rect width="{W}" height="{H}" fill="url(#r)"/>',
    ]
    # sound rings spreading from the lower left
    for i in range(1, 14):
        r = 90 * i
        partes.append(
            f'<circle cx="180" cy="{H + 40}" r="{r}" fill="none" stroke="#fff" '
            f'stroke-opacity="{0.11 - i * 0.006:.3f}" stroke-width="{2.4 - i * 0.1:.2f}"/>'
        )
    # light bands
    partes.append('<g fill="#fff" fill-opacity="0.06">')
    partes.append(f'<polygon points="0,210 {W},40 {W},96 0,268"/>')
    partes.append(f'<polygon points="0,640 {W},470 {W},506 0,680"/>')
    partes.append('</g>')
    # equaliser bars along the bottom
    ancho = 18
    for i, x in enumerate(range(520, W - 40, ancho + 10)):
        alt = 60 + 220 * abs(math.sin(i * 0.37)) * (0.55 + 0.45 * rnd.random())
        partes.append(f'<rect x="{x}" y="{H - alt:.1f}" width="{ancho}" height="{alt:.1f}" rx="4" fill="url(#barra)"/>')
    # soft lights
    for cx, cy, rx, ry, op in ((330, 760, 460, 300, 1), (1180, 210, 520, 320, 0.9), (760, 980, 560, 200, 0.7)):
        partes.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="url(#luz)" opacity="{op}"/>')
    # a few glints
    for _ in range(26):
        x, y, r = rnd.uniform(0, W), rnd.uniform(0, H * 0.8), rnd.uniform(3, 16)
        partes.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.1f}" fill="{luz}" fill-opacity="{rnd.uniform(0.05, 0.18):.2f}"/>')
    partes.append(f'<rect width="{W}" height="{H}" fill="url(#v)"/>')
    partes.append('</svg>')
    return '\n'.join(partes)


if __name__ == '__main__':
    destino = sys.argv[1] if len(sys.argv) > 1 else '.'
    for nombre in PALETAS:
        with open(f'{destino}/fondo-{nombre}.svg', 'w', encoding='utf-8') as f:
            f.write(svg(nombre))
