#!/usr/bin/env python3
"""The back end's layers: comun at the ground; shell, catalogo, equipo, ondal, stream, portadas,
actualizaciones, red_linux and sistema above it; app on top. A file may include its own folder
and the folders this table allows below it, never one above (an include that runs back up ties
a lower module to the whole program). A new folder under src/ needs its row here before it can
hold code.

What each folder holds:
- equipo: the device identity and the telemetry snapshot (memory, disks, network, system).
- ondal: every request to the account server, so also the device registration and the
  heartbeat (they use the account client, which sits above equipo, and read equipo's
  identity and telemetry snapshot).
- portadas: the online cover search and its cache; actualizaciones: the self-update;
  red_linux: Wi-Fi through nmcli. None of them talks to the account server.
- sistema: power-off and quit, full screen, and the answers for features of other platforms;
  it drives the window shell, so it sits above shell.
- app: the dispatcher and the command rows with their handlers (app/<subsistema>_comandos.*).

Usage: comprobar_capas.py SRC_FOLDER   (prints each include that breaks the rule; exit 1)
"""
import os
import re
import sys

DEBAJO = {
    "comun": set(),
    "shell": {"comun"},
    "catalogo": {"comun"},
    "equipo": {"comun"},
    "ondal": {"comun", "equipo"},
    "stream": {"comun", "equipo", "ondal"},
    "portadas": {"comun"},
    "actualizaciones": {"comun"},
    "red_linux": {"comun"},
    "sistema": {"comun", "shell"},
    "app": {"comun", "shell", "catalogo", "equipo", "ondal", "stream", "portadas", "actualizaciones", "red_linux",
            "sistema"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/')


def faltas(src):
    for carpeta in sorted(os.listdir(src)):
        raiz = os.path.join(src, carpeta)
        if not os.path.isdir(raiz):
            continue
        if carpeta not in DEBAJO:
            yield f"src/{carpeta}/: carpeta sin capa en la tabla de {os.path.basename(__file__)}"
            continue
        permitidas = DEBAJO[carpeta] | {carpeta}
        for base, _, archivos in os.walk(raiz):
            for nombre in sorted(archivos):
                if not nombre.endswith((".h", ".cpp", ".inc", ".in")):
                    continue
                ruta = os.path.join(base, nombre)
                with open(ruta, encoding="utf-8", errors="replace") as f:
                    for n, linea in enumerate(f, 1):
                        m = INCLUDE.match(linea)
                        if m and m.group(1) not in permitidas and os.path.isdir(os.path.join(src, m.group(1))):
                            yield f"{os.path.relpath(ruta, os.path.dirname(src))}:{n}: {carpeta} incluye {m.group(1)}/"


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src"))
    malas = list(faltas(src))
    for f in malas:
        print(f)
    print(f"capas: {len(malas)} inclusiones fuera de regla")
    return 1 if malas else 0


if __name__ == "__main__":
    sys.exit(main())
