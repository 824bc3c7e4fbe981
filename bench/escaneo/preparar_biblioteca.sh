#!/usr/bin/env bash
# Generates the benchmark libraries once, then keeps them: $DATOS/biblioteca10k and
# $DATOS/biblioteca100k, 10,000 and 100,000 candidates where every file is its own (no hard
# links sharing one page cache), with its own name and tags: 80 % tagged audio (mp3, flac,
# m4a, ogg, opus, wav, aiff) in 40 genre folders, an artist for every 20 tracks (4,000 in the
# big one), albums of ten, some with tag pictures and some with folder images; 10 % mp3+cdg
# pairs, 5 % karaoke zips, 5 % mp4 clips (bench/escaneo/biblioteca_generar.h). Short, small
# media keep the 100,000 files near 3 GB. Shared by the scan and page benchmarks; two
# benchmarks started together wait for one another here.
#
#   bench/escaneo/preparar_biblioteca.sh   (BUILD=build, RK_BENCH_ESCANEO=/var/tmp/rk-bench-bibliotecas)
set -euo pipefail

RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$RAIZ/build}
DATOS=${RK_BENCH_ESCANEO:-/var/tmp/rk-bench-bibliotecas}
BIN=$BUILD/bench/escaneo/bench_escaneo
ahora() { date +%s.%N; }

[ -d "$BUILD" ] || cmake -S "$RAIZ" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j3 --target bench_escaneo >/dev/null

mkdir -p "$DATOS"
exec 9>"$DATOS/.cerrojo"
flock 9

P=$DATOS/plantillas
if [ ! -f "$P/.lista" ]; then
  echo "Generando las plantillas en $P ..."
  rm -rf "$P"
  mkdir -p "$P"
  ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
  for i in 0 1 2 3 4 5; do
    s="sine=frequency=$((220 + 110 * i)):duration=$((3 + i))"
    ff -f lavfi -i "$s" -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k "$P/m$i.mp3"
    ff -f lavfi -i "$s" -ac 1 -ar 8000 -sample_fmt s16 -c:a flac "$P/m$i.flac"
    ff -f lavfi -i "$s" -ac 1 -ar 22050 -c:a aac -b:a 24k "$P/m$i.m4a"
    ff -f lavfi -i "$s" -ac 1 -ar 22050 -c:a libvorbis -q:a 0 "$P/m$i.ogg"
    ff -f lavfi -i "$s" -ac 1 -c:a libopus -b:a 16k "$P/m$i.opus"
    ff -f lavfi -i "$s" -ac 1 -ar 8000 -c:a pcm_s16le "$P/m$i.wav"
    ff -f lavfi -i "$s" -ac 1 -ar 8000 -c:a pcm_s16be -f aiff "$P/m$i.aiff"
  done
  for i in 0 1 2; do
    ff -f lavfi -i "testsrc=size=160x120:rate=10:duration=$((2 + i))" -f lavfi -i "sine=duration=$((2 + i))" \
      -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 24k -ac 1 -shortest "$P/v$i.mp4"
  done
  for i in 0 1 2 3; do
    ff -f lavfi -i "testsrc=size=200x200" -vf "hue=h=$((90 * i))" -frames:v 1 -q:v 5 "$P/tapa$i.jpg"
  done
  touch "$P/.lista"
fi

for n in 10000 100000; do
  LIB=$DATOS/biblioteca$((n / 1000))k
  if [ ! -f "$LIB/.lista" ]; then
    echo "Generando $n archivos en $LIB ..."
    t0=$(ahora)
    rm -rf "$LIB"
    "$BIN" generar "$P" "$LIB" "$n" 4
    touch "$LIB/.lista"
    echo "  $(du -sh "$LIB" | cut -f1) en $(python3 -c "print(f'{$(ahora) - $t0:.0f}')") s"
  fi
done
