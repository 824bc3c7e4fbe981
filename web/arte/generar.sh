#!/bin/sh
# Renders the page's static pictures from the SVG sources in this folder into web/public.
# Needs rsvg-convert (Debian: librsvg2-bin), ImageMagick and python3. Colours are reduced to a
# palette so the pictures, which are compiled into the program, stay small.
set -eu
aqui=$(cd "$(dirname "$0")" && pwd)
publico="$aqui/../public"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

opaco() { # svg png
  rsvg-convert "$1" -o "$tmp/r.png"
  convert "$tmp/r.png" -alpha off -depth 8 +dither -colors 256 "PNG8:$2"
}

python3 "$aqui/fondos.py" "$tmp"
for n in original morado verde rojo petroleo ambar grafito fucsia; do
  opaco "$tmp/fondo-$n.svg" "$publico/fondo-$n.png"
done
mkdir -p "$publico/publicidad"
for n in bebidas botanas musica; do
  opaco "$aqui/publicidad-$n.svg" "$publico/publicidad/$n.png"
done
opaco "$aqui/artista-sin-portada.svg" "$publico/artista-sin-portada.png"
rsvg-convert "$aqui/ondal-logo.svg" -o "$tmp/o.png"
convert "$tmp/o.png" -depth 8 "PNG32:$publico/ondal-logo.png"
cp "$aqui/fondo-clasico.svg" "$publico/fondo.svg"
# The loading screen's logo at about twice the size it is shown: the full one takes long to
# decode, and the first frame waits for it.
convert "$publico/rukcantarel-pro-logo.png" -resize 600x -strip -depth 8 "PNG32:$publico/rukcantarel-pro-logo-carga.png"
