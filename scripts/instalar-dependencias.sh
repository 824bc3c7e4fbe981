#!/usr/bin/env bash
# Installs the Debian packages and npm modules the build, the program and the tests need.
# Only missing packages are installed, so a second run costs a few seconds.
set -euo pipefail

paquetes=(
  build-essential cmake pkg-config git python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  nlohmann-json3-dev libcurl4-openssl-dev libtag1-dev libarchive-dev libicu-dev libssl-dev
  libbrotli-dev libgtest-dev libgmock-dev libbenchmark-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  librsvg2-bin xvfb xauth openbox webkit2gtk-driver xdotool wmctrl x11-utils imagemagick
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-xkb-utils
  sox libsox-fmt-mp3 lame p7zip-full zip zstd ffmpeg curl fonts-dejavu-core openssl libx11-dev
  chromium chromium-driver iproute2
)
# The speakers' test plays to a PulseAudio server of its own. Only `make test` installs it, and
# never over PipeWire's PulseAudio server, which it would replace on a desktop.
if [ "${RUK_PRUEBAS:-}" = 1 ] &&
   ! dpkg-query -W -f='${Status}' pipewire-pulse 2>/dev/null | grep -q "install ok installed"; then
  paquetes+=(pulseaudio pulseaudio-utils)
fi
# Tests read the text a window draws itself (not the page's) from a screenshot.
if [ "${RUK_PRUEBAS:-}" = 1 ]; then
  paquetes+=(tesseract-ocr tesseract-ocr-spa)
fi

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# Vite, ESLint and jsdom need Node.js 20.19 or newer; Debian 12's own nodejs is 18, so an older
# or missing one is replaced by Node.js 20 from NodeSource's signed apt repository.
node_al_dia() {
  command -v node >/dev/null && command -v npm >/dev/null &&
    node -e 'const [a, b] = process.versions.node.split(".").map(Number);
             process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'
}
if ! node_al_dia; then
  echo "Instalando Node.js 20 (NodeSource)"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends ca-certificates curl gnupg
  # A second entry for the same repository with another key file would stop apt altogether.
  if ! grep -qs deb.nodesource.com /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    $sudo install -d -m 0755 /etc/apt/keyrings
    curl -fsSL https://deb.nodesource.com/gpgkey/nodesource-repo.gpg.key |
      $sudo gpg --dearmor --yes -o /etc/apt/keyrings/nodesource.gpg
    echo "deb [signed-by=/etc/apt/keyrings/nodesource.gpg] https://deb.nodesource.com/node_20.x nodistro main" |
      $sudo tee /etc/apt/sources.list.d/nodesource.list >/dev/null
    $sudo apt-get update -qq
  fi
  # Debian's npm depends on its own nodejs; NodeSource's nodejs brings npm.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq npm >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq nodejs
  if ! node_al_dia; then
    echo "Hace falta Node.js 20.19 o más nuevo; este equipo tiene $(node --version 2>/dev/null || echo 'ninguno')." >&2
    exit 1
  fi
fi

faltan=()
for p in "${paquetes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltan+=("$p")
  fi
done

if ((${#faltan[@]})); then
  echo "Instalando paquetes: ${faltan[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

# The page and the fake account server of the tests each have their own npm modules.
for carpeta in web tests/fakes; do
  cd "$(dirname "$0")/../$carpeta"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
  cd - >/dev/null
done
