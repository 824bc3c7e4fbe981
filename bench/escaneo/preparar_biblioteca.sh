#!/usr/bin/env bash
# Generates the benchmark library once (10,000 candidates: 8,000 tagged mp3/flac/m4a/ogg,
# 1,000 mp3+cdg pairs, 500 karaoke zips, 500 mp4 clips) in $DATOS/biblioteca, and the
# 100,000-file library (that one hard-linked ten times) in $DATOS/biblioteca100k.
# Shared by the scan benchmark and the page catalogue benchmark.
#
#   bench/escaneo/preparar_biblioteca.sh   (BUILD=build, RK_BENCH_ESCANEO=/var/tmp/rk-bench-escaneo)
set -euo pipefail

RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$RAIZ/build}
DATOS=${RK_BENCH_ESCANEO:-/var/tmp/rk-bench-escaneo}
BIN=$BUILD/bench/escaneo/bench_escaneo
LIB=$DATOS/biblioteca
LIB100K=$DATOS/biblioteca100k
ahora() { date +%s.%N; }

[ -d "$BUILD" ] || cmake -S "$RAIZ" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j3 --target bench_escaneo >/dev/null

if [ ! -f "$DATOS/.lista" ]; then
  echo "Generando la biblioteca en $LIB ..."
  t0=$(ahora)
  rm -rf "$DATOS"
  P=$DATOS/plantillas
  mkdir -p "$P"
  ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
  for i in 0 1 2 3 4 5; do
    s="sine=frequency=$((220 + 110 * i)):duration=$((20 + 7 * i))"
    ff -f lavfi -i "$s" -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "$P/m$i.mp3"
    ff -f lavfi -i "$s" -ac 1 -ar 22050 -sample_fmt s16 -c:a flac "$P/m$i.flac"
    ff -f lavfi -i "$s" -ac 2 -ar 44100 -c:a aac -b:a 96k "$P/m$i.m4a"
    ff -f lavfi -i "$s" -ac 2 -ar 44100 -c:a libvorbis -q:a 3 "$P/m$i.ogg"
  done
  for i in 0 1 2; do
    ff -f lavfi -i "testsrc=size=320x240:rate=15:duration=$((4 + 2 * i))" -f lavfi -i "sine=duration=$((4 + 2 * i))" \
      -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest "$P/v$i.mp4"
  done
  ff -f lavfi -i "testsrc=size=500x500" -frames:v 1 -q:v 4 "$P/tapa.jpg"
  python3 - "$P" <<'PY'
import sys, zipfile, os
p = sys.argv[1]
with zipfile.ZipFile(os.path.join(p, "k.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.write(os.path.join(p, "m0.mp3"), "Artista_-_Tema_(Karaoke).mp3")
    z.writestr("Artista_-_Tema_(Karaoke).cdg", b"\x09" * 24 * 300)
PY
  "$BIN" generar "$P" "$LIB"
  touch "$DATOS/.lista"
  echo "  generada en $(python3 -c "print(f'{$(ahora) - $t0:.0f}')") s"
fi
if [ ! -f "$DATOS/.lista100k" ]; then
  rm -rf "$LIB100K"
  mkdir -p "$LIB100K"
  for i in 0 1 2 3 4 5 6 7 8 9; do cp -al "$LIB" "$LIB100K/copia$i"; done
  touch "$DATOS/.lista100k"
fi
