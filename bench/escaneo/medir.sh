#!/usr/bin/env bash
# Library scan benchmark. Generates the test library once (10,000 candidates: 8,000 tagged
# mp3/flac/m4a/ogg, 1,000 mp3+cdg pairs, 500 karaoke zips, 500 mp4 clips) and then, with a
# warm page cache, times in one run: our scan, MPD's database rescan of the same folder and
# a bare TagLib FileRef loop; medians of REPS runs. Also the 100,000-file scan (the library
# hard-linked ten times) and peak memory. Prints figures; never fails a build.
#
#   bench/escaneo/medir.sh   (BUILD=build, REPS=5, MPD_REPS=3, RK_BENCH_ESCANEO=/var/tmp/rk-bench-escaneo)
set -euo pipefail

RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$RAIZ/build}
DATOS=${RK_BENCH_ESCANEO:-/var/tmp/rk-bench-escaneo}
REPS=${REPS:-5}
MPD_REPS=${MPD_REPS:-3}
BIN=$BUILD/bench/escaneo/bench_escaneo
LIB=$DATOS/biblioteca
LIB100K=$DATOS/biblioteca100k

valor() { sed -n "s/^$1=//p" | tail -1; }
div() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); print(f'{a/b:.2f}' if b else 'inf')" "$1" "$2"; }
ritmo() { python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):,.0f}')" "$1" "$2"; }
ahora() { date +%s.%N; }

BUILD=$BUILD RK_BENCH_ESCANEO=$DATOS "$RAIZ/bench/escaneo/preparar_biblioteca.sh"

echo "Calentando la caché de páginas ..."
find "$LIB" -type f -print0 | xargs -0 cat >/dev/null

# Our scan. The first run over an empty cache folder writes covers and karaoke extractions;
# the timed runs reuse them, as every scan after the first does.
CACHE=$DATOS/cache
if [ ! -d "$CACHE" ]; then
  primera=$("$BIN" escanear "$CACHE" 0 1 "$LIB" | valor mediana)
  echo "Primer escaneo (carpeta de caché vacía): ${primera} s"
fi
salida=$("$BIN" escanear "$CACHE" 0 "$REPS" "$LIB")
nuestro=$(valor mediana <<<"$salida")
candidatos=$(valor candidatos <<<"$salida")
pistas=$(valor pistas <<<"$salida")
pico=$(valor pico_mb <<<"$salida")
json=$(valor json_segundos <<<"$salida")
uno=$("$BIN" escanear "$CACHE" 1 "$REPS" "$LIB" | valor mediana)

# The floor: a bare FileRef loop (tags and length) over the same media files.
suelo_salida=$("$BIN" taglib "$REPS" "$LIB")
suelo=$(valor mediana <<<"$suelo_salida")
suelo_archivos=$(valor archivos <<<"$suelo_salida")

# MPD: an ordinary process with a temporary configuration on a local socket; a rescan
# re-reads every file, timed until the update job ends.
if ! command -v mpd >/dev/null || ! command -v mpc >/dev/null; then
  echo "Instalando mpd y mpc ..."
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mpd mpc >/dev/null
fi
T=$(mktemp -d)
cat >"$T/mpd.conf" <<CONF
music_directory "$LIB"
db_file "$T/db"
log_file "$T/log"
bind_to_address "$T/socket"
zeroconf_enabled "no"
auto_update "no"
audio_output {
  type "null"
  name "nulo"
}
CONF
mpd --no-daemon "$T/mpd.conf" >/dev/null 2>&1 &
MPD_PID=$!
trap 'kill $MPD_PID 2>/dev/null || true; wait $MPD_PID 2>/dev/null || true; rm -rf "$T"' EXIT
for _ in $(seq 100); do [ -S "$T/socket" ] && break; sleep 0.1; done
export MPD_HOST=$T/socket
t0=$(ahora); mpc -q update --wait; mpd_primera=$(python3 -c "print(f'{$(ahora) - $t0:.3f}')")
mpd_tiempos=()
for _ in $(seq "$MPD_REPS"); do
  t0=$(ahora); mpc -q rescan --wait; mpd_tiempos+=("$(python3 -c "print($(ahora) - $t0)")")
done
mpd_canciones=$(mpc stats | sed -n 's/^Songs: *//p')
mpd=$(python3 -c "import sys,statistics; print(f'{statistics.median(map(float, sys.argv[1:])):.4f}')" "${mpd_tiempos[@]}")
kill "$MPD_PID"; wait "$MPD_PID" 2>/dev/null || true

# 100,000 files: one run writes the copies' covers and extractions, then the timed runs.
find "$LIB100K" -type f -print0 | xargs -0 cat >/dev/null
CACHE100K=$DATOS/cache100k
[ -d "$CACHE100K" ] || "$BIN" escanear "$CACHE100K" 0 1 "$LIB100K" >/dev/null
salida100k=$("$BIN" escanear "$CACHE100K" 0 3 "$LIB100K")

echo
echo "Biblioteca: $candidatos candidatos, $pistas pistas ($(nproc) procesadores)"
printf '%-40s %8s s  %10s archivos/s\n' "Nuestro escaneo (hilos automáticos)" "$nuestro" "$(ritmo "$candidatos" "$nuestro")"
printf '%-40s %8s s  %10s archivos/s\n' "Nuestro escaneo (un hilo)" "$uno" "$(ritmo "$candidatos" "$uno")"
printf '%-40s %8s s  %10s archivos/s  (%s canciones; primera actualización %s s)\n' "MPD (mpc rescan)" "$mpd" "$(ritmo "$candidatos" "$mpd")" "$mpd_canciones" "$mpd_primera"
printf '%-40s %8s s  %10s archivos/s  (%s archivos)\n' "TagLib FileRef, suelo" "$suelo" "$(ritmo "$suelo_archivos" "$suelo")" "$suelo_archivos"
echo "Razón de tiempos nuestro/MPD: $(div "$nuestro" "$mpd") (un hilo: $(div "$uno" "$mpd")); objetivo < 1"
echo "Razón de tiempos nuestro/TagLib: $(div "$nuestro" "$suelo") (un hilo: $(div "$uno" "$suelo")); objetivo <= 1.25"
echo "JSON del catálogo: ${json} s; pico de memoria del proceso: ${pico} MB"
echo "100.000 archivos: $(valor candidatos <<<"$salida100k") candidatos, $(valor mediana <<<"$salida100k") s" \
  "($(ritmo "$(valor candidatos <<<"$salida100k")" "$(valor mediana <<<"$salida100k")") archivos/s)," \
  "JSON $(valor json_segundos <<<"$salida100k") s / $(valor json_mb <<<"$salida100k") MB" \
  "(columnas para la página $(valor columnas_segundos <<<"$salida100k") s / $(valor columnas_mb <<<"$salida100k") MB)," \
  "pico $(valor pico_mb <<<"$salida100k") MB"
