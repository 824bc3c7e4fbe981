#!/usr/bin/env bash
# Media server against nginx on loopback: the same 5 MB and 200 MB files, random open-ended
# Range requests (one connection each) at 1 and 8 concurrent streams. Prints MB/s and the
# time to first byte (p50/p99) side by side, and our throughput as a share of nginx's. Then
# the player request latency under 750 hostile connections (500 dripping a header line a
# second, 200 silent, 50 asking for the 200 MB file and never reading), beside nginx's under
# the same attack.
#
#   bash bench/stream/medir.sh [build folder]      (nginx is installed when missing)
set -euo pipefail

raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$raiz/build}"
fases="${FASES:-30}"

if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  echo "Instalando nginx (solo para esta medición)"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nginx >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

cmake -S "$raiz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target bench_servidor_medios bench_cliente_rangos bench_latencia_hostil >/dev/null
servidor="$build/bench/stream/bench_servidor_medios"
cliente="$build/bench/stream/bench_cliente_rangos"
hostil="$build/bench/stream/bench_latencia_hostil"

dir="$(mktemp -d /tmp/rk-bench-medios.XXXXXX)"
chmod 755 "$dir"  # nginx's workers run as another user
pid_nginx=""
pid_nuestro=""
limpiar() {
  [ -n "$pid_nuestro" ] && kill "$pid_nuestro" 2>/dev/null && wait "$pid_nuestro" 2>/dev/null
  [ -n "$pid_nginx" ] && kill "$pid_nginx" 2>/dev/null && wait "$pid_nginx" 2>/dev/null
  rm -rf "$dir"
}
trap limpiar EXIT

head -c $((5 * 1000 * 1000)) /dev/urandom >"$dir/m5.mp3"
head -c $((200 * 1000 * 1000)) /dev/urandom >"$dir/m200.mp4"
chmod 644 "$dir"/m5.mp3 "$dir"/m200.mp4
cat "$dir/m5.mp3" "$dir/m200.mp4" >/dev/null  # both servers read from the page cache

puerto_nginx="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
mkdir -p "$dir/nginx/logs"
cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  client_body_temp_path $dir/nginx/cuerpo;
  proxy_temp_path $dir/nginx/proxy;
  fastcgi_temp_path $dir/nginx/fastcgi;
  uwsgi_temp_path $dir/nginx/uwsgi;
  scgi_temp_path $dir/nginx/scgi;
  types { audio/mpeg mp3; video/mp4 mp4; }
  server {
    listen 127.0.0.1:$puerto_nginx;
    root $dir;
  }
}
CONF
"$nginx_bin" -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -g 'daemon off;' &
pid_nginx=$!

"$servidor" "$dir" >"$dir/nuestro.txt" &
pid_nuestro=$!
for _ in $(seq 50); do [ -s "$dir/nuestro.txt" ] && break; sleep 0.1; done
read -r puerto_nuestro token <"$dir/nuestro.txt"
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$puerto_nginx/m5.mp3" && break
  sleep 0.1
done

campo() { grep -o "$1=[0-9.]*" | cut -d= -f2; }

printf "\n%-8s %-6s | %-28s | %-28s | %s\n" "archivo" "flujos" "nginx: MB/s  p50 ms  p99 ms" \
  "nuestro: MB/s  p50 ms  p99 ms" "nuestro/nginx"
for archivo in m5.mp3 m200.mp4; do
  tamano=$(stat -c %s "$dir/$archivo")
  # Per stream and phase: about 100 MB on average with either file.
  if [ "$archivo" = m5.mp3 ]; then peticiones=40; else peticiones=2; fi
  for flujos in 1 8; do
    salida="$("$cliente" "$tamano" "$flujos" "$peticiones" "$fases" "$flujos" \
      "$puerto_nginx" "/$archivo" "$puerto_nuestro" "/$token/$dir/$archivo")"
    nginx_l="$(sed -n 1p <<<"$salida")"
    nuestro_l="$(sed -n 2p <<<"$salida")"
    n_mbs=$(campo MBps <<<"$nginx_l"); o_mbs=$(campo MBps <<<"$nuestro_l")
    printf "%-8s %-6s | %10s %8s %8s | %12s %8s %8s | %5.1f %%\n" \
      "$((tamano / 1000000)) MB" "$flujos" \
      "$n_mbs" "$(campo p50_ms <<<"$nginx_l")" "$(campo p99_ms <<<"$nginx_l")" \
      "$o_mbs" "$(campo p50_ms <<<"$nuestro_l")" "$(campo p99_ms <<<"$nuestro_l")" \
      "$(awk -v a="$o_mbs" -v b="$n_mbs" 'BEGIN {print 100 * a / b}')"
  done
done
echo "($fases fases alternas por fila; $(nproc) CPU; carga media al terminar: $(cut -d' ' -f1 /proc/loadavg))"

peticiones="${PETICIONES:-200}"
rondas="${RONDAS:-4}"
salida="$("$hostil" "$peticiones" "$rondas" "$(stat -c %s "$dir/m5.mp3")" \
  "$puerto_nginx" "/m5.mp3" "/m200.mp4" \
  "$puerto_nuestro" "/$token/$dir/m5.mp3" "/$token/$dir/m200.mp4")"
nginx_l="$(sed -n 1p <<<"$salida")"
nuestro_l="$(sed -n 2p <<<"$salida")"
printf "\nLatencia de una petición del reproductor (256 KiB con Range, de conectar al último byte),\n"
printf "sin ataque y con %s conexiones hostiles abiertas; %s peticiones x %s rondas por fila:\n" \
  "$(campo hostiles <<<"$nuestro_l")" "$peticiones" "$rondas"
printf "%-8s | %-22s | %-32s | %s\n" "" "sin ataque: p50  p99 ms" "con ataque: p50  p99  máx ms" "errores"
for par in "nginx:$nginx_l" "nuestro:$nuestro_l"; do
  nombre="${par%%:*}"; l="${par#*:}"
  printf "%-8s | %10s %10s | %10s %10s %10s | %s\n" "$nombre" \
    "$(campo sin_p50_ms <<<"$l")" "$(campo sin_p99_ms <<<"$l")" \
    "$(campo con_p50_ms <<<"$l")" "$(campo con_p99_ms <<<"$l")" "$(campo con_max_ms <<<"$l")" \
    "$(campo errores <<<"$l")"
done
